#include "applib/CCgiText.h"

#include <algorithm>
#include <string>

#include "applib/char_tables.h"
#include "platform/hex_digit.h"

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// A character that is no hexadecimal digit counts as 0.
int DigitValue(char c) { return std::max(lumora::HexDigitValue(c), 0); }

}  // namespace

CString CCgiText::GetEncodedText(const CString& text, int start_size) {
  const std::string& in = text.str();
  std::string out;
  out.reserve(start_size > 0 ? static_cast<size_t>(start_size) : 2 * in.size());
  for (const char ch : in) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80 && (__ctype8(b) & kCtypeWord) != 0) {
      out += ch;
    } else if (ch == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 0x0F];
    }
  }
  return CString(std::move(out));
}

CString CCgiText::GetDecodedText(const CString& text) {
  const std::string& in = text.str();
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      const int high = i + 1 < in.size() ? DigitValue(in[i + 1]) : 0;
      const int low = i + 2 < in.size() ? DigitValue(in[i + 2]) : 0;
      c = static_cast<char>(high * 16 + low);
      if (i + 2 >= in.size())
        i = in.size();  // decoding ends with the text
      else
        i += 2;
    }
    if (c == '\0') return CString();
    out += c;
  }
  return CString(std::move(out));
}
