// CCgiText: URL form encoding and decoding of 8-bit text, for the local
// pages and web searches.
#pragma once

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT CCgiText {
 public:
  virtual ~CCgiText() = default;

  // ASCII letters and digits stay, a blank becomes "+", every other byte
  // "%" and two lower-case hexadecimal digits (so "-", "_", "." and "*" are
  // escaped too). `start_size` is a hint for the output's size (0: twice the
  // text's length); the result never depends on it.
  static CString GetEncodedText(const CString& text, int start_size = 0);
  // "+" becomes a blank; "%" and the two characters after it become the
  // byte of those hexadecimal digits (any other character, or a missing one
  // at the end, counts as 0); other bytes are copied. A text that would
  // decode to a NUL byte is refused: the result is empty, so no embedded NUL
  // can cut a name or path short further on.
  static CString GetDecodedText(const CString& text);
};
