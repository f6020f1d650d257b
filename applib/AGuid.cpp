#include "applib/AGuid.h"

#include <cstdio>
#include <exception>
#include <random>

#include "platform/mfc/CException.h"

AGuid::AGuid(const char* value_name, const char* key_path, HKEY root)
    : key_(key_path, root, 1), value_name_(value_name) {
  const CString text = key_[value_name_](CString(kNoValue));
  if (text.IsEmpty())
    throw CUserException(
        "AGuid couldn't open Registry key/value pair Specified, or value contains no data.");
  if (text == kNoValue) key_.DeleteValue(value_name_);
}

AGuid::operator CString() const { return key_[value_name_]; }

AGuid::operator bool() const { return !CString(*this).IsEmpty(); }

bool AGuid::Create() {
  unsigned char b[16];
  try {
    std::random_device random;
    for (int i = 0; i < 16; i += 4) {
      const uint32_t r = random();
      for (int j = 0; j < 4; ++j) b[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
  } catch (const std::exception&) {
    return false;
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
  char text[39];
  std::snprintf(text, sizeof text,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0],
                b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                b[14], b[15]);
  key_[value_name_] = CString(text);
  return true;
}
