// The browser drivers' exception; see CPCException.h.
#include "hub/dde/CPCException.h"

#include "platform/controls/message_box.h"

CPCException::CPCException() : CException(0, CString()) {}

CPCException::CPCException(const char* message) : CException(0, CString(message)) {}

CPCException::CPCException(const CPCException& other) : CException(0, other.message()) {}

BOOL CPCException::GetErrorMessage(CString& text, UINT* help_context) const {
  if (help_context != nullptr) *help_context = 0;
  if (message().IsEmpty()) return FALSE;
  text = message();
  return TRUE;
}

INT CPCException::ReportError(UINT type, UINT) const {
  return MessageBox(0, message(), nullptr, type);
}
