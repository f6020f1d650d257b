// The MFC-shaped exception family. Every exception carries a code and a
// message. Unlike MFC they are thrown by value and caught by reference
// (catch (const CException& e)), so no catcher has to delete them; they
// also derive from std::exception so that generic handlers see what().
//
//   CUserException      code 0 (a failure already reported to the user)
//   CMemoryException    code ERROR_NOT_ENOUGH_MEMORY
//   CArchiveException   code = m_cause (CArchiveException::Cause)
//   CFileException      code = m_cause (CFileException::Cause), m_lOsError
#pragma once

#include <exception>

#include "platform/export.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class PLATFORM_EXPORT CException : public CObject, public std::exception {
 public:
  CException(int code, CString message);
  ~CException() override;

  int code() const { return code_; }
  const CString& message() const { return message_; }
  const char* what() const noexcept override { return message_; }

  // Copies at most max - 1 characters of the message into buffer and ends
  // them with NUL. FALSE (buffer untouched) when the message is empty or
  // max is 0.
  virtual BOOL GetErrorMessage(char* buffer, UINT max, UINT* help_context = nullptr) const;

 private:
  int code_;
  CString message_;
};

class PLATFORM_EXPORT CUserException : public CException {
 public:
  explicit CUserException(CString message = "User exception");
};

class PLATFORM_EXPORT CMemoryException : public CException {
 public:
  CMemoryException();
};

class PLATFORM_EXPORT CArchiveException : public CException {
 public:
  // These numbers are the class library's causes; callers compare them.
  enum Cause {
    none = 0,
    genericException = 1,
    readOnly = 2,  // a load-only operation on a storing archive
    endOfFile = 3,
    writeOnly = 4,  // a load on a storing archive
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
  };
  explicit CArchiveException(int cause = none, CString file_name = CString());

  int m_cause;
  CString m_strFileName;
};

class PLATFORM_EXPORT CFileException : public CException {
 public:
  enum Cause {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };
  explicit CFileException(int cause = none, LONG os_error = -1, CString file_name = CString());

  // The cause that best describes an errno value.
  static int ErrnoToCause(int err);

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

[[noreturn]] PLATFORM_EXPORT void AfxThrowUserException();
[[noreturn]] PLATFORM_EXPORT void AfxThrowMemoryException();
[[noreturn]] PLATFORM_EXPORT void AfxThrowArchiveException(int cause,
                                                           const char* file_name = nullptr);
[[noreturn]] PLATFORM_EXPORT void AfxThrowFileException(int cause, LONG os_error = -1,
                                                        const char* file_name = nullptr);
