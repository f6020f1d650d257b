// Request files of offline pages; see request_file.h.
#include "dispatcher/request_file.h"

#include <fstream>
#include <mutex>

#include "applib/ATempFileNamer.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"

namespace {

constexpr char kZentabarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";

std::mutex namer_mu;

ATempFileNamer& Namer() {
  static ATempFileNamer namer = [] {
    ATempFileNamer n(nullptr, "LMT", "trovix");
    n.Cleanup();
    return n;
  }();
  return namer;
}

}  // namespace

std::string EncodeRequestFile(uint32_t kind, const CString& text) {
  std::string bytes;
  lumora::PutFixed32(&bytes, kind);
  bytes += text.str();
  return bytes;
}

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
