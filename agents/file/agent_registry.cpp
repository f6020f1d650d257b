// Value enumeration over the settings store, with buffers that grow when
// the store reports more data.
#include "agents/file/agent_registry.h"

#include <cctype>
#include <cstring>

#include "platform/registry.h"

namespace file_agent {

uint32_t NamedValue::Dword() const {
  if (data.size() != 4) return 0;
  return uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
         uint32_t{data[3]} << 24;
}

std::vector<NamedValue> ListValues(const std::string& key) {
  std::vector<NamedValue> out;
  HKEY handle = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return out;
  }
  std::vector<char> name(256);
  std::vector<unsigned char> data(256);
  for (DWORD index = 0;;) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG rc = RegEnumValue(handle, index, name.data(), &name_size, nullptr, &type,
                                 data.data(), &data_size);
    if (rc == ERROR_MORE_DATA) {
      // Sizes needed are written back; never shrink, always grow.
      name.resize(std::max<size_t>(name.size() * 2, name_size + 1));
      data.resize(std::max<size_t>(data.size() * 2, data_size));
      if (name.size() > (1u << 20) || data.size() > (1u << 24)) break;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    out.push_back({std::string(name.data(), name_size), type,
                   std::vector<unsigned char>(data.begin(), data.begin() + data_size)});
    ++index;
  }
  RegCloseKey(handle);
  return out;
}

std::string ReadString(const std::string& key, const char* value) {
  CString text;
  if (!GetRegValue(key.c_str(), value, text)) return std::string();
  return text.str();
}

uint32_t ReadDword(const std::string& key, const char* value, uint32_t missing) {
  uint32_t number = 0;
  return GetRegValue(key.c_str(), value, &number) ? number : missing;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace file_agent
