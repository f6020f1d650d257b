// Request files of offline pages; see request_file.h.
#include "dispatcher/request_file.h"

#include <fstream>
#include <iterator>

#include "applib/ATempFileNamer.h"
#include "common/reg_helpers.h"
#include "platform/files/tempfile.h"

namespace {

constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";

bool FileHolds(const std::string& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

}  // namespace

RequestFileNamer::RequestFileNamer() = default;

RequestFileNamer::~RequestFileNamer() = default;

ATempFileNamer& RequestFileNamer::Namer() {
  CString base;
  if (!GetRegValue(kProductRoot, "BasePath", base)) base.Empty();
  if (!namer_ || base != namer_base_) {
    namer_ = std::make_unique<ATempFileNamer>(nullptr, "LMT", "trovix");
    namer_->Cleanup();
    order_.clear();
    by_bytes_.clear();
    namer_base_ = base;
  }
  return *namer_;
}

CString RequestFileNamer::Write(uint32_t kind, const CString& text) {
  const std::string bytes = EncodeRequestFile(kind, text);
  // The files are small; the lock is held while one is checked or written
  // so that two pages asking for the same request share one file.
  std::lock_guard<std::mutex> lock(mu_);
  ATempFileNamer& namer = Namer();
  auto found = by_bytes_.find(bytes);
  if (found != by_bytes_.end()) {
    auto entry = found->second;
    // Another process's clean-up may have taken it, and its name since.
    if (FileHolds(entry->second, bytes)) {
      order_.splice(order_.begin(), order_, entry);
      return CString(entry->second);
    }
    lumora::RemoveOwnFile(entry->second);
    by_bytes_.erase(found);
    order_.erase(entry);
  }
  while (order_.size() >= kMaxRequestFiles) {
    lumora::RemoveOwnFile(order_.back().second);
    by_bytes_.erase(order_.back().first);
    order_.pop_back();
  }
  CString path = namer.NewTempfile();
  if (path.IsEmpty()) return CString();
  std::ofstream out(path.str(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    lumora::RemoveOwnFile(path.str());
    return CString();
  }
  order_.emplace_front(bytes, path.str());
  by_bytes_.emplace(bytes, order_.begin());
  return path;
}

bool RequestFileNamer::OfflineFilesAllowed() {
  std::lock_guard<std::mutex> lock(mu_);
  if (!allowed_) {
    uint32_t disable = 0;
    allowed_ = !GetRegValue(kZentabarKey, "DisableOfflineFile", &disable) || disable == 0;
  }
  return *allowed_;
}
