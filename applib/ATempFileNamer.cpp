#include "applib/ATempFileNamer.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "applib/ARegEdit.h"
#include "common/reg_helpers.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"

namespace {

std::mutex g_counter_mu;
uint32_t g_counter = 0;  // guarded by g_counter_mu

// How many names one call tries before giving up on a crowded folder.
constexpr int kMaxAttempts = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ATempFileNamer::ATempFileNamer(const char* folder, const char* prefix, const char* extension)
    : prefix_(prefix ? prefix : ""), extension_(extension ? extension : "") {
  folder_ = folder != nullptr ? CString(folder) : DefaultFolder();
  if (folder_.IsEmpty() || folder_.str().back() != '/') folder_ += '/';
  if (extension_.IsEmpty()) extension_ = "tmp";
  enabled_ = lumora::MakeTempFolder(folder_.str());
}

CString ATempFileNamer::DefaultFolder() {
  ARegEdit root(kProductRoot, HKEY_LOCAL_MACHINE, 1);
  CString base = root["BasePath"];
  // Without a BasePath setting the data folder's default stands in, never
  // the file system's root.
  if (base.IsEmpty()) base = lumora::DefaultDataDir();
  if (!base.str().empty() && base.str().back() != '/') base += '/';
  return base + "other/";
}

CString ATempFileNamer::NewTempfile() {
  if (!enabled_) return CString();
  std::lock_guard<std::mutex> lock(g_counter_mu);
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    CString name;
    name.Format("%s%s%.5u.%s", folder_.str().c_str(), prefix_.str().c_str(),
                static_cast<unsigned>(g_counter++), extension_.str().c_str());
    switch (lumora::CreateNewFile(name.str())) {
      case lumora::CreateResult::kCreated:
        return name;
      case lumora::CreateResult::kExists:
        continue;
      case lumora::CreateResult::kFailed:
        return CString();
    }
  }
  return CString();
}

int ATempFileNamer::Cleanup() {
  if (!enabled_) return 0;
  const std::string& prefix = prefix_.str();
  const std::string suffix = "." + extension_.str();
  int deleted = 0;
  for (const std::string& name : lumora::ListFolder(folder_.str())) {
    if (name.size() != prefix.size() + 5 + suffix.size()) continue;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.compare(prefix.size() + 5, suffix.size(), suffix) != 0) continue;
    bool digits = true;
    for (size_t i = prefix.size(); i < prefix.size() + 5; ++i) digits = digits && IsDigit(name[i]);
    if (!digits) continue;
    if (lumora::RemoveOwnFile(folder_.str() + name)) ++deleted;
  }
  return deleted;
}
