// CFile: the byte-stream seam under CArchive. The base class is a file on
// disk opened by path; CMemFile (CMemFile.h) keeps the bytes in memory, and
// other streams (a socket) derive the same way. Every failure throws
// CFileException with the cause, the errno value and the path.
//
// The descriptor is owned: Close() or the destructor releases it.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class CFileException;

class PLATFORM_EXPORT CFile : public CObject {
 public:
  // Open flags, combinable as in the class library. Sharing flags are
  // accepted and have no effect: Linux files are always shared.
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum SeekPosition { begin = 0, current = 1, end = 2 };

  CFile();
  // Opens or throws CFileException.
  CFile(const char* path, UINT flags);
  ~CFile() override;
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  // FALSE on failure, with the cause in *error when given.
  virtual BOOL Open(const char* path, UINT flags, CFileException* error = nullptr);
  // Up to count bytes; fewer only at the end of the stream.
  virtual UINT Read(void* buffer, UINT count);
  // All count bytes, or throws.
  virtual void Write(const void* buffer, UINT count);
  virtual void Flush();
  virtual void Close();
  virtual uint64_t Seek(int64_t offset, UINT from);
  virtual uint64_t GetLength() const;
  virtual uint64_t GetPosition() const;
  void SeekToBegin() { Seek(0, begin); }

  bool IsOpen() const { return fd_ >= 0; }

 protected:
  [[noreturn]] void ThrowErrno(int err) const;

 private:
  int fd_ = -1;
  CString path_;
};
