// AFile names a file and answers whether it exists or is locked.
#pragma once

#include "foundry/export.h"
#include "platform/mfc/CString.h"

class FOUNDRY_EXPORT AFile {
 public:
  explicit AFile(const CString& path) : path_(path) {}
  // The first length characters of text (fewer when text ends before).
  AFile(const char* text, int length);
  AFile(const AFile&) = default;
  AFile& operator=(const AFile&) = default;
  virtual ~AFile();

  const CString& Path() const { return path_; }
  // 1 when the path's attributes can be read and it is not a folder.
  int Exists() const;
  // 1 when the file exists and another holder keeps a lock (flock) on it,
  // so that it cannot be taken for exclusive use now; 0 otherwise.
  int IsLocked() const;

 private:
  CString path_;
};
