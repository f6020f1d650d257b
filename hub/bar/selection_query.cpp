// The query made from a browser's selected text; see selection_query.h.
#include "hub/bar/selection_query.h"

#include <string>

#include "platform/cp1252.h"

CString SelectionQuery(std::string_view utf8) {
  const std::string text = lumora::Utf8ToCp1252(utf8);
  std::string out;
  out.reserve(text.size() + 2);
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char put = byte < 32 || byte == 127 ? ' ' : c;
    if (put == ' ' && (out.empty() || out.back() == ' ')) continue;  // trims the front too
    out += put;
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  if (out.empty()) return CString();
  out = "\"" + out + "\"";
  return CString(out.data(), static_cast<int>(out.size()));
}
