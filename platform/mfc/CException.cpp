#include "platform/mfc/CException.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

CException::CException(int code, CString message) : code_(code), message_(std::move(message)) {}
CException::~CException() = default;

BOOL CException::GetErrorMessage(char* buffer, UINT max, UINT* help_context) const {
  if (help_context) *help_context = 0;
  if (buffer == nullptr || max == 0 || message_.IsEmpty()) return FALSE;
  size_t n = std::min<size_t>(max - 1, message_.GetLength());
  memcpy(buffer, message_.str().data(), n);
  buffer[n] = '\0';
  return TRUE;
}

CUserException::CUserException(CString message) : CException(0, std::move(message)) {}

CMemoryException::CMemoryException() : CException(ERROR_NOT_ENOUGH_MEMORY, "Out of memory") {}

namespace {

CString ArchiveMessage(int cause, const CString& file) {
  static const char* const kTexts[] = {"No error",
                                       "Generic archive error",
                                       "Archive is read-only",
                                       "End of archive",
                                       "Archive is write-only",
                                       "Bad object index",
                                       "Bad class in archive",
                                       "Bad schema in archive"};
  const char* text = cause >= 0 && cause < 8 ? kTexts[cause] : "Unknown archive error";
  return file.IsEmpty() ? CString(text) : CString(text) + ": " + file;
}

CString FileMessage(int cause, LONG os_error, const CString& file) {
  CString text;
  text.Format("File error %d (system error %d)", cause, os_error);
  return file.IsEmpty() ? text : text + ": " + file;
}

}  // namespace

CArchiveException::CArchiveException(int cause, CString file_name)
    : CException(cause, ArchiveMessage(cause, file_name)),
      m_cause(cause),
      m_strFileName(std::move(file_name)) {}

CFileException::CFileException(int cause, LONG os_error, CString file_name)
    : CException(cause, FileMessage(cause, os_error, file_name)),
      m_cause(cause),
      m_lOsError(os_error),
      m_strFileName(std::move(file_name)) {}

int CFileException::ErrnoToCause(int err) {
  switch (err) {
    case 0:
      return none;
    case ENOENT:
      return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return badPath;
    case EMFILE:
    case ENFILE:
      return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return accessDenied;
    case EBADF:
      return invalidFile;
    case ESPIPE:
    case EINVAL:
      return badSeek;
    case EIO:
      return hardIO;
    case EBUSY:
    case ETXTBSY:
      return sharingViolation;
    case EWOULDBLOCK:
      return lockViolation;
    case ENOSPC:
    case EDQUOT:
      return diskFull;
    default:
      return genericException;
  }
}

void AfxThrowUserException() { throw CUserException(); }
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowArchiveException(int cause, const char* file_name) {
  throw CArchiveException(cause, file_name);
}
void AfxThrowFileException(int cause, LONG os_error, const char* file_name) {
  throw CFileException(cause, os_error, file_name);
}
