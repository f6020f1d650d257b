// AToCString: the decimal text of a number (a floating value as "%g").
#pragma once

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT AToCString {
 public:
  explicit AToCString(int value);
  explicit AToCString(unsigned int value);
  explicit AToCString(long value);
  explicit AToCString(unsigned long value);
  explicit AToCString(double value);
  virtual ~AToCString() = default;

  operator const CString&() const { return text_; }  // NOLINT
  operator const char*() const { return text_; }     // NOLINT

 private:
  CString text_;
};
