// ATempFileNamer: new temporary files in a private work folder, named
// folder + prefix + a five-digit counter + "." + extension. Each name is
// taken by creating its file (mode 0600, O_EXCL), so a name is never handed
// out twice, across threads or processes, and never through a planted link.
// The counter is process-wide and shared by all namers.
#pragma once

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT ATempFileNamer {
 public:
  // With a null folder, the "other" folder under the product's BasePath.
  // The folder is made (one level, mode 0700) when missing; the namer works
  // only when it exists afterwards. An empty extension becomes "tmp".
  explicit ATempFileNamer(const char* folder = nullptr, const char* prefix = "lm",
                          const char* extension = "tmp");
  virtual ~ATempFileNamer() = default;

  // The default folder, ending in "/": the "other" folder under the
  // product's BasePath (or under the data folder's default without one).
  static CString DefaultFolder();

  // The path of a newly created empty file; empty when the namer does not
  // work or no file could be made.
  CString NewTempfile();
  operator CString() { return NewTempfile(); }  // NOLINT: as the callers use it
  // Deletes this namer's files (prefix, five digits, ".", extension) that are
  // regular files owned by this user; returns how many were deleted.
  int Cleanup();
  // The folder, ending in "/".
  const CString& Directory() const { return folder_; }
  bool IsEnabled() const { return enabled_; }

 private:
  CString folder_;
  CString prefix_;
  CString extension_;
  bool enabled_ = false;
};
