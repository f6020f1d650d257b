// Request files of offline pages; see request_file.h.
#include "dispatcher/request_file.h"

#include <fstream>
#include <memory>
#include <mutex>

#include "applib/ATempFileNamer.h"
#include "common/reg_helpers.h"

namespace {

constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";

std::mutex namer_mu;

// The namer of the `other` folder of the settings' data folder, made (and
// its leftovers cleaned up) once for each data folder: once per process in
// the product. REQUIRES: namer_mu held.
ATempFileNamer& Namer() {
  static std::unique_ptr<ATempFileNamer> namer;
  static CString namer_base;
  CString base;
  if (!GetRegValue(kProductRoot, "BasePath", base)) base.Empty();
  if (!namer || base != namer_base) {
    namer = std::make_unique<ATempFileNamer>(nullptr, "LMT", "trovix");
    namer->Cleanup();
    namer_base = base;
  }
  return *namer;
}

}  // namespace

CString WriteRequestFile(uint32_t kind, const CString& text) {
  CString path;
  {
    std::lock_guard<std::mutex> lock(namer_mu);
    path = Namer().NewTempfile();
  }
  if (path.IsEmpty()) return CString();
  std::string bytes = EncodeRequestFile(kind, text);
  std::ofstream out(path.str(), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out ? path : CString();
}

bool OfflineFilesAllowed() {
  static const bool allowed = [] {
    uint32_t disable = 0;
    return !GetRegValue(kZentabarKey, "DisableOfflineFile", &disable) || disable == 0;
  }();
  return allowed;
}
