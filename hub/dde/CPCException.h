// CPCException: the exception of the browser drivers and of the
// content-source framework above them, with a message text. Thrown by
// value and caught by reference, as every exception of the class library
// here.
#pragma once

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"

class CPCException : public CException {
 public:
  static constexpr char kRuntimeClassName[] = "CPCException";

  CPCException();
  explicit CPCException(const char* message);
  CPCException(const CPCException& other);

  // The class library's buffer form: at most max - 1 characters and a NUL.
  using CException::GetErrorMessage;
  // Sets *help_context to 0 when given; FALSE for an empty message, else
  // text = the message and TRUE.
  BOOL GetErrorMessage(CString& text, UINT* help_context = nullptr) const;
  // A message box with the message and the given box type; its result.
  INT ReportError(UINT type, UINT help_id) const;
  const char* GetRuntimeClassName() const { return kRuntimeClassName; }
};
