#include "common/ALogFile.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/build_date.h"
#include "common/reg_helpers.h"
#include "platform/files/fs.h"
#include "platform/files/locked_append.h"
#include "platform/files/paths.h"

namespace tiv_cmn {

namespace {

constexpr char kStars[] = "*********************************************************************";
constexpr char kDashes[] = "---------------------------------------------------------------------";
constexpr char kCrLf[] = "\r\n";
constexpr char kVersion[] = "1.0";
constexpr int kBuild = 442;

// Constant-initialised, so a reporter installed by another unit's static
// initialiser is never overwritten.
std::atomic<ALogFile::FailureReporter> failure_reporter{nullptr};

// The parent folder of `path` ("" when it has none).
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::string LogTime(time_t t, bool entry) {
  struct tm parts;
  localtime_r(&t, &parts);
  char out[64];
  strftime(out, sizeof(out), entry ? "%d-%b-%Y %H:%M.%S" : "%d-%b-%Y %H:%M:%S", &parts);
  return out;
}

std::string DefaultLogPath() {
  std::string exe = lumora::ModuleFileName(nullptr);
  if (exe.empty()) exe = lumora::DefaultAppDir() + "/LumoraTrovix.Log";
  const size_t slash = exe.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
  std::string name = slash == std::string::npos ? exe : exe.substr(slash + 1);
  const std::string base = name.substr(0, name.find('.'));
  CString base_path;
  if (GetRegValue(kProductRoot, "BasePath", base_path) && !base_path.IsEmpty())
    return base_path.str() + "/logs/" + base + ".LOG";
  return folder + "/../logs/" + base + ".LOG";
}

ALogFile::ALogFile(const std::string& path, int keep)
    : path_(path.empty() ? DefaultLogPath() : path), created_(time(nullptr)) {
  const std::string folder = Folder(path_);
  folder_ready_ = folder.empty() || lumora::MakeDirs(folder);
  if (!folder_ready_) return;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path_, ec);
  // Renamed, not copied: a process writing meanwhile appends either to the
  // kept log or to the fresh one, and loses no entry.
  if (!ec && (keep == 0 || size > kMaxKeptSize)) {
    std::filesystem::rename(path_, PreviousPath(path_), ec);
  }
}

std::string ALogFile::PreviousPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t name = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= name) return path + ".OLD";
  return path.substr(0, dot) + ".OLD" + path.substr(dot);
}

ALogFile::~ALogFile() {
  // A log folder removed meanwhile (a test's root, an uninstall) takes the
  // log with it: there is nothing to complete.
  const std::string folder = Folder(path_);
  if (!folder.empty() && lumora::StatPath(folder) != lumora::PathKind::kDirectory) return;
  std::string footer = std::string(kCrLf) + "Logfile completed on " +
                       LogTime(time(nullptr), false) + "." + kCrLf + kDashes + kCrLf + kCrLf;
  Write(footer);
}

std::string ALogFile::Header() const {
  char line2[128];
  snprintf(line2, sizeof(line2), "Lumora Trovix  %s\t(Build %d, %s)\r\n\r\n", kVersion, kBuild,
           BuildDate());
  return std::string(kStars) + kCrLf + line2 + "Log file generated on " + LogTime(created_, false) +
         "." + kCrLf + kCrLf;
}

void ALogFile::Log(int level, const char* source_file, int line, const char* text) {
  std::string entry;
  if ((level & 0x300) != 0x300) {
    char prefix[512];
    snprintf(prefix, sizeof(prefix), "%s, %s, line %d,\t", LogTime(time(nullptr), true).c_str(),
             source_file != nullptr ? source_file : "", line);
    entry = prefix;
  }
  entry += text != nullptr ? text : "";
  entry += kCrLf;
  Write(entry);
}

void ALogFile::Write(const std::string& text) {
  if (!folder_ready_) return;
  std::string error;
  {
    std::lock_guard<std::mutex> lock(mu_);
    const bool with_header = !header_written_;
    const std::string data = with_header ? Header() + text : text;
    if (lumora::AppendLocked(path_, data, &error)) {
      header_written_ = true;
      return;
    }
  }
  // Reported outside the lock: the box may wait for a person while other
  // threads go on logging.
  const FailureReporter report = failure_reporter.load();
  if (report != nullptr) report(path_, error);
}

void ALogFile::SetFailureReporter(FailureReporter reporter) { failure_reporter.store(reporter); }

}  // namespace tiv_cmn
