#include "foundry/ADirectory.h"

#include <cstdlib>
#include <string>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/mfc/CException.h"

namespace {

// The variable's value, "" when it is absent or empty.
std::string Env(const char* name) {
  const char* v = getenv(name);
  return v ? std::string(v) : std::string();
}

// base + suffix, or "" when base is "".
std::string Under(const std::string& base, const char* suffix) {
  return base.empty() ? std::string() : base + suffix;
}

}  // namespace

ADirectory ADirectory::operator^(const char* name) const {
  CString joined;
  joined.Format("%s/%s", static_cast<const char*>(path_), name ? name : "");
  return ADirectory(joined);
}

bool ADirectory::ExistsAsDirectory() const {
  return lumora::StatPath(path_.str()) != lumora::PathKind::kMissing;
}

AdirSystem32::AdirSystem32() {
  try {
    path_ = lumora::DefaultAppDir().c_str();
  } catch (const CFileException&) {
    // The folder cannot be made: the path stays empty, as for an absent
    // variable.
    path_.Empty();
  }
}

AdirDesktop::AdirDesktop() {
  std::string dir = Env("XDG_DESKTOP_DIR");
  if (dir.empty()) dir = Under(Env("HOME"), "/Desktop");
  path_ = dir.c_str();
}

AdirTaskBarProgs::AdirTaskBarProgs() {
  std::string dir = Under(Env("XDG_DATA_HOME"), "/applications");
  if (dir.empty()) dir = Under(Env("HOME"), "/.local/share/applications");
  path_ = dir.c_str();
}
