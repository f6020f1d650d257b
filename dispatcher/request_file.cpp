// Request files of offline pages; see request_file.h.
#include "dispatcher/request_file.h"

#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "applib/ATempFileNamer.h"
#include "common/reg_helpers.h"
#include "platform/files/tempfile.h"

namespace {

constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";

// The files one namer has made, by their bytes, most recently used first.
struct MadeFiles {
  std::list<std::pair<std::string, std::string>> order;  // (bytes, path)
  std::unordered_map<std::string, decltype(order)::iterator> by_bytes;
};

std::mutex namer_mu;

// The namer of the `other` folder of the settings' data folder, made (and
// its leftovers cleaned up) once for each data folder: once per process in
// the product; `made` is emptied with it. REQUIRES: namer_mu held.
ATempFileNamer& Namer(MadeFiles*& made) {
  static std::unique_ptr<ATempFileNamer> namer;
  static MadeFiles files;
  static CString namer_base;
  CString base;
  if (!GetRegValue(kProductRoot, "BasePath", base)) base.Empty();
  if (!namer || base != namer_base) {
    namer = std::make_unique<ATempFileNamer>(nullptr, "LMT", "trovix");
    namer->Cleanup();
    files = MadeFiles();
    namer_base = base;
  }
  made = &files;
  return *namer;
}

bool FileHolds(const std::string& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

}  // namespace

CString WriteRequestFile(uint32_t kind, const CString& text) {
  const std::string bytes = EncodeRequestFile(kind, text);
  // The files are small; the lock is held while one is checked or written
  // so that two pages asking for the same request share one file.
  std::lock_guard<std::mutex> lock(namer_mu);
  MadeFiles* made = nullptr;
  ATempFileNamer& namer = Namer(made);
  auto found = made->by_bytes.find(bytes);
  if (found != made->by_bytes.end()) {
    auto entry = found->second;
    // Another process's clean-up may have taken it, and its name since.
    if (FileHolds(entry->second, bytes)) {
      made->order.splice(made->order.begin(), made->order, entry);
      return CString(entry->second);
    }
    lumora::RemoveOwnFile(entry->second);
    made->by_bytes.erase(found);
    made->order.erase(entry);
  }
  while (made->order.size() >= kMaxRequestFiles) {
    lumora::RemoveOwnFile(made->order.back().second);
    made->by_bytes.erase(made->order.back().first);
    made->order.pop_back();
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
  made->order.emplace_front(bytes, path.str());
  made->by_bytes.emplace(bytes, made->order.begin());
  return path;
}

bool OfflineFilesAllowed() {
  static const bool allowed = [] {
    uint32_t disable = 0;
    return !GetRegValue(kZentabarKey, "DisableOfflineFile", &disable) || disable == 0;
  }();
  return allowed;
}
