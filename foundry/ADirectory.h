// ADirectory names a folder. The well-known folders derive from it and are
// found from the environment; each is empty when its variable is absent
// (never a path built on an empty prefix).
//
//   AdirSystem32       the folder of the installed programs and libraries
//                      under the per-user root (platform/files/paths.h
//                      DefaultAppDir); empty when it cannot be made
//   AdirDesktop        $XDG_DESKTOP_DIR, else $HOME/Desktop
//   AdirTaskBarProgs   $XDG_DATA_HOME/applications, else
//                      $HOME/.local/share/applications (the menu's entries)
#pragma once

#include "foundry/export.h"
#include "platform/mfc/CString.h"

class FOUNDRY_EXPORT ADirectory {
 public:
  ADirectory() = default;
  explicit ADirectory(const char* path) : path_(path) {}
  ADirectory(const ADirectory&) = default;
  ADirectory& operator=(const ADirectory&) = default;

  const CString& Path() const { return path_; }
  operator const char*() const { return path_; }  // NOLINT: a folder reads as its path
  // The path, "/", name.
  ADirectory operator^(const char* name) const;
  // True when the path's attributes can be read (a file of that name too).
  bool ExistsAsDirectory() const;

 protected:
  CString path_;
};

class FOUNDRY_EXPORT AdirSystem32 : public ADirectory {
 public:
  AdirSystem32();
};

class FOUNDRY_EXPORT AdirDesktop : public ADirectory {
 public:
  AdirDesktop();
};

class FOUNDRY_EXPORT AdirTaskBarProgs : public ADirectory {
 public:
  AdirTaskBarProgs();
};
