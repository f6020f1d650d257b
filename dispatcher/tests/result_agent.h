// What the tests know of the result test agent (result_agent.cpp), and its
// registration.
#pragma once

#include <cstdint>
#include <string>

#include "common/reg_helpers.h"

inline constexpr char kResultAgentKey[] = "SOFTWARE\\LumoraTests\\ResultAgent";
inline constexpr char kResultAgentLibrary[] = "TIV_RESULTAGENT.so";

// The text of the object "tail": 2345 bytes of a pattern.
inline std::string TailObjectText() {
  std::string text;
  for (int i = 0; i < 2345; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// Registers the agent as `type` (enabled or not) from `library_path`.
inline void RegisterResultAgent(uint32_t type, const std::string& library_path, bool enabled) {
  CString key = CString(kProductRoot) + "\\Agents\\ResultTest";
  SetRegValue(key, "DLL", CString(library_path));
  SetRegValue(key, "Type", type);
  SetRegValue(key, "Enable", static_cast<uint32_t>(enabled ? 1 : 0));
  SetRegValue(key, "Name", CString("Result Test Agent"));
}
