// Folder-relative removal; see tree_remove.h.
#include "platform/kit/tree_remove.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>

namespace lumora {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::vector<std::string_view> Components(std::string_view rel) {
  std::vector<std::string_view> parts;
  while (!rel.empty()) {
    const size_t slash = rel.find('/');
    std::string_view part = rel.substr(0, slash);
    if (!part.empty()) parts.push_back(part);
    if (slash == std::string_view::npos) break;
    rel.remove_prefix(slash + 1);
  }
  return parts;
}

// The names in an open folder, "." and ".." left out.
std::vector<std::string> Entries(int dir_fd) {
  std::vector<std::string> names;
  const int copy = fcntl(dir_fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return names;
  DIR* dir = fdopendir(copy);
  if (dir == nullptr) {
    close(copy);
    return names;
  }
  rewinddir(dir);
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

}  // namespace

UniqueFd OpenFolderNoFollow(const std::string& path) { return OpenFd(path, kFolderFlags); }

UniqueFd OpenSubfolder(int dir_fd, std::string_view rel, bool create) {
  UniqueFd current(openat(dir_fd, ".", kFolderFlags));
  for (std::string_view part : Components(rel)) {
    const std::string name(part);
    if (name == "." || name == "..") return UniqueFd();
    UniqueFd next(openat(current.get(), name.c_str(), kFolderFlags));
    if (!next.valid() && errno == ENOENT && create) {
      if (mkdirat(current.get(), name.c_str(), 0755) != 0 && errno != EEXIST) return UniqueFd();
      next = UniqueFd(openat(current.get(), name.c_str(), kFolderFlags));
    }
    if (!next.valid()) return UniqueFd();
    current = std::move(next);
  }
  return current;
}

bool RemoveTreeAt(int dir_fd, const std::string& name) {
  struct stat st;
  if (fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dir_fd, name.c_str(), 0) == 0 || errno == ENOENT;
  UniqueFd sub(openat(dir_fd, name.c_str(), kFolderFlags));
  if (!sub.valid()) return false;
  bool ok = true;
  for (const std::string& entry : Entries(sub.get())) ok = RemoveTreeAt(sub.get(), entry) && ok;
  sub.reset();
  return (unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) && ok;
}

bool RemoveTree(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string parent = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? std::string("/")
                                                        : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  UniqueFd dir = OpenFd(parent, O_RDONLY | O_DIRECTORY);
  return dir.valid() ? RemoveTreeAt(dir.get(), name) : errno == ENOENT;
}

size_t RemoveListedFiles(const std::string& root, const std::vector<std::string>& paths) {
  UniqueFd root_fd = OpenFolderNoFollow(root);
  if (!root_fd.valid()) return 0;
  size_t removed = 0;
  std::set<std::string> folders;  // parents of removed files, deepest last
  for (const std::string& path : paths) {
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") continue;
    UniqueFd dir = OpenSubfolder(root_fd.get(), folder);
    struct stat st;
    if (!dir.valid() || fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    if (unlinkat(dir.get(), name.c_str(), 0) == 0) ++removed;
    for (std::string f = folder; !f.empty();) {
      folders.insert(f);
      const size_t up = f.find_last_of('/');
      f = up == std::string::npos ? "" : f.substr(0, up);
    }
  }
  // Longer paths first: a folder's subfolders go before it.
  std::vector<std::string> order(folders.begin(), folders.end());
  std::sort(order.begin(), order.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (const std::string& f : order) {
    const size_t up = f.find_last_of('/');
    UniqueFd parent = OpenSubfolder(root_fd.get(), up == std::string::npos ? "" : f.substr(0, up));
    const std::string name = up == std::string::npos ? f : f.substr(up + 1);
    if (parent.valid()) unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR);  // only when empty
  }
  return removed;
}

size_t RemoveMatchingFiles(const std::string& folder, const std::vector<std::string>& patterns) {
  UniqueFd dir = OpenFolderNoFollow(folder);
  if (!dir.valid()) return 0;
  size_t removed = 0;
  for (const std::string& name : Entries(dir.get())) {
    bool match = false;
    for (const std::string& p : patterns) {
      match = match || fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    }
    struct stat st;
    if (!match || fstatat(dir.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode) || (st.st_mode & S_IWUSR) == 0) {
      continue;
    }
    if (unlinkat(dir.get(), name.c_str(), 0) == 0) ++removed;
  }
  return removed;
}

bool RemoveFolderIfEmpty(const std::string& path) {
  return rmdir(path.c_str()) == 0 || errno == ENOENT;
}

}  // namespace lumora
