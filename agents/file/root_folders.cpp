// The roots' folders, read from the settings each time: the settings page
// may change them between two walks.
#include "agents/file/root_folders.h"

#include "agents/file/agent_registry.h"
#include "platform/files/dir_walk.h"

namespace file_agent {

namespace {

void Append(std::vector<std::string>* to, std::vector<std::string> folders) {
  for (std::string& folder : folders) to->push_back(std::move(folder));
}

}  // namespace

std::vector<std::string> AgentRootFolders(uint32_t type) {
  std::vector<std::string> folders;
  for (const CString& root_key : EnumRoots(type)) {
    Append(&folders, lumora::RootFolders(ReadString(root_key.str(), "Path")));
  }
  return folders;
}

std::vector<std::string> RootFoldersBeside(const std::string& root_key) {
  std::vector<std::string> folders = lumora::RootFolders(ReadString(root_key, "Path"));
  const size_t name = root_key.rfind('\\');
  const size_t roots =
      name == std::string::npos || name == 0 ? std::string::npos : root_key.rfind('\\', name - 1);
  if (roots == std::string::npos ||
      CString(root_key.substr(roots + 1, name - roots - 1)).CompareNoCase("Roots") != 0) {
    return folders;
  }
  uint32_t type = 0;
  if (GetRegValue(root_key.substr(0, roots).c_str(), "Type", &type)) {
    Append(&folders, AgentRootFolders(type));
  }
  return folders;
}

}  // namespace file_agent
