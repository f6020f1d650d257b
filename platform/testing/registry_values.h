// Test support: settings values written as a test's set-up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/settings/registry.h"

namespace lumora::testing {

// Writes a text value (with its terminating 0) under root\key, making the
// key when it is missing.
inline void SetRegText(HKEY root, const std::string& key, const char* name,
                       const std::string& text) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKey(root, key.c_str(), &h), ERROR_SUCCESS);
  RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>(text.size() + 1));
  RegCloseKey(h);
}

// Writes a number value under root\key, making the key when it is missing.
inline void SetRegNumber(HKEY root, const std::string& key, const char* name, DWORD value) {
  HKEY h = nullptr;
  ASSERT_EQ(RegCreateKey(root, key.c_str(), &h), ERROR_SUCCESS);
  RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(h);
}

}  // namespace lumora::testing
