// The file agent's roots, read from its settings; see file_roots.h.
#include "dispatcher/file_roots.h"

#include <cstdint>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/files/dir_walk.h"

namespace {

// The file agent's type: its documents are the files the index names.
constexpr uint32_t kFileAgentType = 0;

// The canonical folders of the file agent's roots, as the settings hold
// them now.
std::vector<std::string> FileAgentFolders() {
  std::vector<std::string> folders;
  for (const CString& root_key : EnumRoots(kFileAgentType)) {
    CString root;
    if (!GetRegValue(root_key, "Path", root)) continue;
    for (std::string& folder : lumora::RootFolders(root.str())) folders.push_back(folder);
  }
  return folders;
}

}  // namespace

bool InFileAgentRoots(const std::string& path) {
  return lumora::LiesWithin(path, FileAgentFolders());
}

lumora::UniqueFd OpenInFileAgentRoots(const std::string& path) {
  return lumora::OpenFileWithin(path, FileAgentFolders());
}
