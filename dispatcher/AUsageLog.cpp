// The usage log; see AUsageLog.h.
#include "dispatcher/AUsageLog.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <memory>

#include "dispatcher/CLog.h"
#include "dispatcher/data_folder.h"
#include "platform/files/paths.h"
#include "platform/kit/push_engine.h"

namespace {

// The engine's name for this file and its two sizes.
constexpr int kUsageFileUsage = 1;
constexpr int kUsageFileIdent = 1;
constexpr unsigned long kUsageBlockSize = 12800;
constexpr unsigned long kUsageMaxSize = 25600;

std::string LogFolder() { return DataFolder() + "/logs"; }

std::string Line(const std::string& record) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%03d%02d%02d%02d - ", tm.tm_yday + 1, tm.tm_hour, tm.tm_min,
                tm.tm_sec);
  std::string line = stamp;
  for (char c : record) line += (c == '\n' || c == '\r') ? ' ' : c;
  return line + "\n";
}

}  // namespace

std::string AUsageLog::Path() { return LogFolder() + "/Usage.log"; }

void AUsageLog::Log(const std::string& record) {
  std::lock_guard<std::mutex> lock(mu_);
  const std::string line = Line(record);
  try {
    lumora::MakeDirs(LogFolder());
    std::unique_ptr<AEncryptFile> file;
    try {
      file = std::make_unique<AEncryptFile>(Path(), kUsageFileUsage, kUsageFileIdent,
                                            kUsageBlockSize, kUsageMaxSize);
    } catch (const std::exception&) {
      log_.LogError(__FILE__, __LINE__,
                    "Error trying to construct a AEncryptFile object in AUsageLog::Log");
      return;
    }
    *file << line;
  } catch (const std::exception& e) {
    log_.LogError(__FILE__, __LINE__, e.what());
  }
}
