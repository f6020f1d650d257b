// Folders the product made; see made_folders.h.
#include "platform/kit/made_folders.h"

#include <algorithm>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/kit/tree_remove.h"
#include "platform/settings/registry.h"

namespace lumora {

namespace {

constexpr size_t kNameMax = 4096;

std::vector<std::string> NotedFolders() {
  std::vector<std::string> folders;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMadeFoldersKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
    return folders;
  }
  std::vector<char> name(kNameMax);
  for (DWORD i = 0;; ++i) {
    DWORD size = static_cast<DWORD>(name.size());
    if (RegEnumValue(key, i, name.data(), &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    folders.emplace_back(name.data(), size);
  }
  RegCloseKey(key);
  return folders;
}

// True when `folder` is the cur, new or tmp of a mail folder (one that
// holds all three) and one of the three holds something: the mail folder
// then keeps the person's mail and goes only whole, once all are empty.
bool PartOfMailFolderInUse(const std::string& folder) {
  const size_t slash = folder.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string name = folder.substr(slash + 1);
  if (name != "cur" && name != "new" && name != "tmp") return false;
  const std::string parent = folder.substr(0, slash);
  bool in_use = false;
  for (const char* part : {"/cur", "/new", "/tmp"}) {
    if (StatPath(parent + part) != PathKind::kDirectory) return false;
    in_use = in_use || !ListFolder(parent + part).empty();
  }
  return in_use;
}

}  // namespace

std::vector<std::string> MadeFolders() { return NotedFolders(); }

void NoteMadeFolder(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() >= kNameMax) return;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kMadeFoldersKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD one = 1;
  RegSetValueEx(key, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  RegCloseKey(key);
}

bool MadeFolder(const std::string& path) {
  const std::vector<std::string> folders = NotedFolders();
  return std::find(folders.begin(), folders.end(), path) != folders.end();
}

bool MakeNotedDirs(const std::string& path) {
  std::string part = path;
  while (part.size() > 1 && part.back() == '/') part.pop_back();
  std::vector<std::string> missing;
  while (part.size() > 1 && StatPath(part) == PathKind::kMissing) {
    missing.push_back(part);
    const size_t slash = part.rfind('/');
    if (slash == std::string::npos || slash == 0) break;
    part.resize(slash);
  }
  if (!MakeDirs(path)) return false;
  for (const std::string& folder : missing) NoteMadeFolder(folder);
  return true;
}

void RemoveMadeFolders() {
  std::vector<std::string> folders = NotedFolders();
  // Deeper folders first: a path sorts after its parents.
  std::sort(folders.rbegin(), folders.rend());
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kMadeFoldersKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  for (const std::string& folder : folders) {
    if (PartOfMailFolderInUse(folder)) continue;
    if (RemoveFolderIfEmpty(folder)) RegDeleteValue(key, folder.c_str());
  }
  RegCloseKey(key);
}

}  // namespace lumora
