// ADisk: free space of the file system that holds a path (the "drive" of a
// Windows path). A path that does not exist is asked about through its
// nearest existing parent folder.
#pragma once

#include <cstdint>

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT ADisk {
 public:
  explicit ADisk(const char* path);
  virtual ~ADisk() = default;

  // The bytes available to this user; 0 when the file system cannot be asked.
  uint64_t GetTotalFreeSpace() const;
  // True when the free space is below 4 GB (fits 32 bits) and at most
  // `threshold` bytes.
  bool IsFreeSpaceBelowThresh(uint32_t threshold) const;

 protected:
  // The free-space query; false on failure.
  virtual bool QueryFreeBytes(uint64_t* bytes) const;

 private:
  CString root_path_;
};
