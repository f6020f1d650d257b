#include "platform/files/fs.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/files/fd.h"

namespace lumora {

PathKind StatPath(const std::string& path) {
  struct stat st;
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return PathKind::kMissing;
  return S_ISDIR(st.st_mode) ? PathKind::kDirectory : PathKind::kFile;
}

bool IsFileLocked(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  bool locked = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
  } else {
    locked = errno == EWOULDBLOCK;
  }
  ::close(fd);
  return locked;
}

std::string CurrentDir() {
  std::vector<char> buf(PATH_MAX);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (1u << 20)) return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

std::string ModuleFileName(void* module) {
  if (module == nullptr) {
    std::vector<char> buf(PATH_MAX);
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || static_cast<size_t>(n) >= buf.size()) return std::string();
    return std::string(buf.data(), static_cast<size_t>(n));
  }
  struct link_map* map = nullptr;
  if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
    return std::string();
  return std::string(map->l_name);
}

bool SyncFolder(const std::string& dir) {
  UniqueFd fd = OpenFd(dir, O_RDONLY | O_DIRECTORY);
  return fd && ::fsync(fd.get()) == 0;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool FinishReplace(ReplaceSteps* steps, const std::string& temp, const std::string& path,
                   bool written, ReplaceOptions options) {
  bool ok = written;
  if (ok && options.sync_file && !steps->SyncTemp()) ok = false;
  if (!steps->CloseTemp()) ok = false;
  if (ok && !steps->Rename(temp, path)) ok = false;
  if (!ok) {
    steps->Remove(temp);
    return false;
  }
  // Renamed: the new file is in place, but not yet sure to stay there.
  return !options.sync_folder || steps->SyncFolder(FolderOf(path));
}

namespace {

std::atomic<unsigned> g_temp_counter{0};

class PosixReplaceSteps : public ReplaceSteps {
 public:
  explicit PosixReplaceSteps(UniqueFd fd) : fd_(std::move(fd)) {}
  bool SyncTemp() override { return ::fsync(fd_.get()) == 0; }
  bool CloseTemp() override { return fd_.Close(); }
  bool Rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Remove(const std::string& path) override {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
  }
  bool SyncFolder(const std::string& dir) override { return lumora::SyncFolder(dir); }

 private:
  UniqueFd fd_;
};

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string temp;
  UniqueFd fd;
  for (int attempt = 0; !fd; ++attempt) {
    if (attempt == 100) return false;
    temp = path + ".tmp" + std::to_string(g_temp_counter.fetch_add(1));
    fd = OpenFd(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (!fd && errno != EEXIST) return false;
  }
  const bool written =
      WriteFull(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  PosixReplaceSteps steps(std::move(fd));
  return FinishReplace(&steps, temp, path, written);
}

bool WriteThenRename(const std::string& temp, std::string_view bytes, const std::string& path) {
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  const bool written =
      WriteFull(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
      ::fsync(fd.get()) == 0;
  fd.reset();
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return SyncFolder(FolderOf(path));
}

bool RenameNoReplace(const std::string& from, const std::string& to) {
  // renameat2 with RENAME_NOREPLACE is not on every file system; a link
  // fails the same way when `to` exists, and the unlink then ends the move.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return SyncFolder(FolderOf(to)) && SyncFolder(FolderOf(from));
}

}  // namespace lumora
