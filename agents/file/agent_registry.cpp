// Single values of the file agent's keys.
#include "agents/file/agent_registry.h"

#include <cctype>
#include <cstring>

#include "platform/registry.h"

namespace file_agent {

std::string ReadString(const std::string& key, const char* value) {
  CString text;
  if (!GetRegValue(key.c_str(), value, text)) return std::string();
  return text.str();
}

uint32_t ReadDword(const std::string& key, const char* value, uint32_t missing) {
  uint32_t number = 0;
  return GetRegValue(key.c_str(), value, &number) ? number : missing;
}

}  // namespace file_agent
