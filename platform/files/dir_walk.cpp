// Folder listing, file status and root containment for the file agent,
// over opendir/readdir, stat, lstat and realpath.
#include "platform/files/dir_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace lumora {

namespace {

EntryKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::kFile;
  if (S_ISDIR(mode)) return EntryKind::kDirectory;
  return EntryKind::kOther;
}

FileStatus StatusOf(const struct stat& st) {
  return FileStatus{KindOf(st.st_mode), static_cast<uint64_t>(st.st_size),
                    static_cast<int64_t>(st.st_mtime), static_cast<uint32_t>(st.st_uid),
                    static_cast<uint32_t>(st.st_mode & 07777)};
}

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

}  // namespace

int ListDirectory(const std::string& path, std::vector<DirEntry>* out) {
  out->clear();
  std::unique_ptr<DIR, DirCloser> dir(opendir(path.c_str()));
  if (!dir) return errno;
  const int dir_fd = dirfd(dir.get());
  for (;;) {
    errno = 0;
    struct dirent* e = readdir(dir.get());
    if (e == nullptr) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind;
    bool link = e->d_type == DT_LNK;
    if (e->d_type == DT_UNKNOWN) {
      // Some file systems give no type: the entry's own status tells.
      struct stat own;
      link = fstatat(dir_fd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(own.st_mode);
    }
    if (e->d_type == DT_REG) {
      kind = EntryKind::kFile;
    } else if (e->d_type == DT_DIR) {
      kind = EntryKind::kDirectory;
    } else if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      struct stat st;
      kind = fstatat(dir_fd, e->d_name, &st, 0) == 0 ? KindOf(st.st_mode) : EntryKind::kMissing;
    } else {
      kind = EntryKind::kOther;
    }
    out->push_back({name, kind, link});
  }
  std::sort(out->begin(), out->end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return 0;
}

std::string RealPath(const std::string& path) {
  // The kernel's name for the opened file, where realpath(3) reads the link
  // of every component of the path in turn. A file unlinked meanwhile (its
  // name marked " (deleted)") or a system without /proc falls back.
  UniqueFd fd(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
    char name[PATH_MAX];
    const ssize_t n = readlink(link.c_str(), name, sizeof name);
    static constexpr std::string_view kDeleted = " (deleted)";
    if (n > 0 && static_cast<size_t>(n) < sizeof name && name[0] == '/' &&
        !std::string_view(name, static_cast<size_t>(n)).ends_with(kDeleted)) {
      return std::string(name, static_cast<size_t>(n));
    }
  }
  std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
  return resolved ? std::string(resolved.get()) : std::string();
}

std::vector<std::string> RootFolders(const std::string& root_path) {
  std::string folder = root_path;
  const std::string host = HostName();
  if (!host.empty() && strcasecmp(root_path.c_str(), host.c_str()) == 0) {
    const char* home = std::getenv("HOME");
    folder = home != nullptr ? home : "";
  }
  if (folder.empty()) return {};
  std::string real = RealPath(folder);
  if (real.empty()) return {};
  return {std::move(real)};
}

namespace {

// Whether the canonical path `real` is one of `folders` or lies below one.
bool CanonicalWithin(const std::string& real, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    if (folder == "/" || real == folder ||
        (real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 &&
         real[folder.size()] == '/')) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool LiesWithin(const std::string& path, const std::vector<std::string>& folders) {
  const std::string real = RealPath(path);
  return !real.empty() && CanonicalWithin(real, folders);
}

UniqueFd OpenFileWithin(const std::string& path, const std::vector<std::string>& folders) {
  // Non-blocking, so that a FIFO put in the file's place holds nothing up.
  // A path whose last component is no link opens as it stands; a link is
  // resolved first, its target then opened without following a link.
  UniqueFd fd = OpenReadOnly(path, kOpenNoFollow | kOpenNonBlocking);
  if (!fd && errno == ELOOP) {
    const std::string real = RealPath(path);
    if (real.empty()) return UniqueFd();
    fd = OpenReadOnly(real, kOpenNoFollow | kOpenNonBlocking);
  }
  if (!fd) return fd;
  if (!IsRegularFd(fd.get())) {
    errno = EISDIR;
    return UniqueFd();
  }
  const std::string opened = PathOfFd(fd.get());
  if (opened.empty() || !CanonicalWithin(opened, folders)) {
    errno = EACCES;
    return UniqueFd();
  }
  return fd;
}

bool SameOpenFile(const std::string& path, int fd) {
  struct stat named, opened;
  return stat(path.c_str(), &named) == 0 && fstat(fd, &opened) == 0 &&
         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return StatusOf(st);
}

std::optional<FileStatus> StatOpenFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return StatusOf(st);
}

std::optional<FileId> GetFileId(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

namespace {

FileVersion VersionOf(const struct stat& st) {
  FileVersion v;
  v.device = static_cast<uint64_t>(st.st_dev);
  v.inode = static_cast<uint64_t>(st.st_ino);
  v.size = static_cast<uint64_t>(st.st_size);
  v.mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  v.ctime_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return v;
}

}  // namespace

std::optional<FileVersion> VersionOfFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return std::nullopt;
  return VersionOf(st);
}

std::optional<FileVersion> VersionOfOpenFile(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return std::nullopt;
  return VersionOf(st);
}

int ProbeRead(const std::string& path, FileStatus* status) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return errno;
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (status != nullptr) *status = StatusOf(st);
  return 0;
}

bool IsPrivateToUser(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  return st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return std::string();
  return name;
}

std::optional<TempFile> MakeTempFile(const std::string& folder, const std::string& prefix) {
  std::string templ = folder + "/" + prefix + "XXXXXX";
  const int fd = mkostemp(templ.data(), O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  return TempFile{UniqueFd(fd), templ};
}

std::string MakeTempDir(const std::string& folder, const std::string& prefix) {
  std::string templ = folder + "/" + prefix + "XXXXXX";
  if (mkdtemp(templ.data()) == nullptr) return std::string();
  return templ;
}

}  // namespace lumora
