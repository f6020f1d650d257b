// Single values of the file agent's keys, and the root that holds them.
#include "agents/file/agent_registry.h"

#include <cctype>
#include <cstring>

#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/mfc/CException.h"
#include "platform/settings/registry.h"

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

bool ShowHiddenFiles() { return ReadDword(kFileAgentKey, kShowHiddenFilesValue, 0) != 0; }

std::string ProductRootFolder() {
  try {
    const std::string root = lumora::RootDir();
    const std::string real = lumora::RealPath(root);
    return real.empty() ? root : real;
  } catch (const CFileException&) {
    // Without a root there is no settings store either, and nothing of the
    // product's to leave out.
    return std::string();
  }
}

}  // namespace file_agent
