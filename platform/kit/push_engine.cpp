// The push engine stand-in; see push_engine.h.
#include "platform/kit/push_engine.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "platform/coding.h"
#include "platform/files/fd.h"
#include "platform/files/locked_append.h"
#include "platform/files/paths.h"
#include "platform/kit/kit.h"
#include "platform/kit/kit_install.h"
#include "platform/mfc/CException.h"
#include "platform/settings/registry.h"

namespace {

constexpr char kProductRoot[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
constexpr size_t kPathMax = 260;
constexpr size_t kVersionMax = 200;

thread_local std::string t_block;
thread_local std::string t_last_file;

std::string ReadPath(const char* value) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kProductRoot, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  char buffer[kPathMax] = {};
  DWORD type = 0, size = sizeof(buffer) - 1;
  const bool ok = RegQueryValueEx(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                                  &size) == ERROR_SUCCESS &&
                  (type == REG_SZ || type == REG_EXPAND_SZ);
  RegCloseKey(key);
  return ok ? std::string(buffer, strnlen(buffer, sizeof(buffer))) : "";
}

// Undoes an unfinished installation before anything reads the folder.
void RecoverProgramFolder() {
  const std::string app = ReadPath("AppPath");
  if (!app.empty()) lumora::RecoverKitInstall(app);
}

std::optional<std::string> NotesVersion(const char* path) {
  if (path == nullptr) return std::nullopt;
  const auto text = lumora::ReadRegularFile(path, lumora::kKitManifestMax);
  if (!text) return std::nullopt;
  const auto manifest = lumora::ParseKitManifest(*text);
  if (!manifest || manifest->version.empty() || manifest->version.size() > kVersionMax ||
      manifest->version.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return manifest->version;
}

}  // namespace

extern "C" {

int pushApiCheckIPVN(const char* installed_notes, const char* kit_notes, int flags) {
  RecoverProgramFolder();
  if (flags & kPushAutoUpgradeFlag) return 1;
  const auto installed = NotesVersion(installed_notes);
  const auto kit = NotesVersion(kit_notes);
  if (!installed || !kit) return 0;
  return lumora::VersionWithoutLastPart(*installed) == lumora::VersionWithoutLastPart(*kit) ? 1 : 0;
}

const unsigned char* pushGetIPVN(const char* notes) {
  RecoverProgramFolder();
  const auto version = NotesVersion(notes);
  if (!version) return nullptr;
  const uint32_t size = static_cast<uint32_t>(6 + version->size() + 1);
  t_block.clear();
  lumora::PutFixed32(&t_block, size);
  lumora::PutFixed16(&t_block, kPushIpvnFormat);
  t_block += *version;
  t_block += '\0';
  return reinterpret_cast<const unsigned char*>(t_block.data());
}

int pushApiStaticInstall() {
  const std::string app = ReadPath("AppPath");
  const std::string base = ReadPath("BasePath");
  if (app.empty() || base.empty()) {
    t_last_file = "AppPath";
    return lumora::kKitFolderBad;
  }
  try {
    return lumora::InstallKit(base + "/cd", app, &t_last_file);
  } catch (const std::exception&) {
    t_last_file = lumora::kKitManifestName;
    return lumora::kKitStageFailed;
  }
}

const char* pushGetLastFile() { return t_last_file.c_str(); }

void pushTrace(const void* env, const char* text, int code) {
  const std::string base = ReadPath("BasePath");
  if (base.empty()) return;
  char stamp[32] = {};
  const time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &local);
  std::string line = std::string(stamp) + " code " + std::to_string(code) + ": ";
  for (const char* p = text != nullptr ? text : ""; *p != 0; ++p) {
    line += (*p == '\n' || *p == '\r') ? ' ' : *p;  // one record a line
  }
  std::string error;
  lumora::MakeDirs(base + "/logs");
  lumora::AppendLocked(base + "/logs/tideEngine.log", line + "\n", &error);
}

void pushUinstall() {}
}

AEncryptFile::AEncryptFile(const std::string& path, int /*usage*/, int /*identifier*/,
                           unsigned long /*block_size*/, unsigned long /*max_size*/)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600)) {
  if (!fd_) {
    const int err = errno;
    throw CFileException(CFileException::ErrnoToCause(err), err, path);
  }
}

AEncryptFile& AEncryptFile::operator<<(const std::string& text) {
  int rc;
  do {
    rc = ::flock(fd_.get(), LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    throw CFileException(CFileException::lockViolation, err, path_);
  }
  const ssize_t written = lumora::WriteFull(fd_.get(), text.data(), text.size());
  const int err = errno;
  ::flock(fd_.get(), LOCK_UN);
  if (written != static_cast<ssize_t>(text.size()))
    throw CFileException(CFileException::ErrnoToCause(err), err, path_);
  return *this;
}
