// A page's plain text: the HTML parser with comments, script, style, tag
// ends and character references handled around it the way a browser
// handles them.
#include "tagsieve/html_text.h"

#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include "platform/net/html_escape.h"
#include "platform/text_case.h"
#include "tagsieve/Tagsieve.h"

namespace {}  // namespace

size_t FindNoCase(std::string_view hay, std::string_view needle, size_t from) {
  if (needle.empty() || hay.size() < needle.size()) return std::string_view::npos;
  // A needle that opens with a byte that is not a letter ("<" of a tag)
  // matches only where that very byte stands: jump from one to the next.
  const bool exact_first = !std::isalpha(static_cast<unsigned char>(needle[0]));
  for (size_t i = from; i + needle.size() <= hay.size(); ++i) {
    if (exact_first) {
      i = hay.find(needle[0], i);
      if (i == std::string_view::npos || i + needle.size() > hay.size())
        return std::string_view::npos;
    }
    size_t k = 0;
    while (k < needle.size() && lumora::AsciiLower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

namespace {

// Drops everything between <name ...> and </name>, the tags included.
std::string DropElements(std::string_view html, std::string_view name) {
  const std::string open = std::string("<").append(name);
  const std::string close = std::string("</").append(name);
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  for (;;) {
    size_t at = FindNoCase(html, open, pos);
    // "<scriptx" is another tag.
    while (at != std::string_view::npos && at + open.size() < html.size() &&
           std::isalnum(static_cast<unsigned char>(html[at + open.size()]))) {
      at = FindNoCase(html, open, at + 1);
    }
    if (at == std::string_view::npos) break;
    out.append(html.substr(pos, at - pos));
    const size_t end = FindNoCase(html, close, at + open.size());
    if (end == std::string_view::npos) return out;  // an unclosed script runs to the end
    const size_t gt = html.find('>', end);
    pos = gt == std::string_view::npos ? html.size() : gt + 1;
    out.push_back(' ');
  }
  out.append(html.substr(pos));
  return out;
}

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Drops every comment, "<!--" to the next "-->" (to the end when none
// follows), leaving a space: a browser shows nothing of a comment, not even
// the tags written in it.
std::string DropComments(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  for (;;) {
    const size_t at = html.find("<!--", pos);
    if (at == std::string_view::npos) break;
    out.append(html.substr(pos, at - pos));
    out.push_back(' ');
    const size_t end = html.find("-->", at + 4);
    if (end == std::string_view::npos) return out;
    pos = end + 3;
  }
  out.append(html.substr(pos));
  return out;
}

// Where the tag opening at `lt` ends (just past its ">"), read as a
// browser reads it: a quote delimits a value only where a value starts
// (after "="), single or double, so a stray quote such as the second one
// of href="x"" is part of the next attribute's name and hides no ">".
// npos when the page ends inside the tag.
size_t TagEnd(std::string_view html, size_t lt) {
  size_t p = lt + 1;
  const bool markup = html[p] == '!' || html[p] == '?' ||
                      (html[p] == '/' && p + 1 < html.size() && !IsAsciiAlpha(html[p + 1]));
  if (markup) {  // <!doctype ...>, <?xml ...?>, </ 3>: up to the first ">"
    const size_t gt = html.find('>', p);
    return gt == std::string_view::npos ? gt : gt + 1;
  }
  bool after_equals = false;
  while (p < html.size()) {
    const char c = html[p];
    if (c == '>') return p + 1;
    if (after_equals && (c == '"' || c == '\'')) {
      const size_t close = html.find(c, p + 1);
      if (close == std::string_view::npos) return close;
      p = close + 1;
      after_equals = false;
      continue;
    }
    if (c == '=') {
      after_equals = true;
    } else if (!IsTagSpace(c)) {
      after_equals = false;
    }
    ++p;
  }
  return std::string_view::npos;
}

// The page with every tag replaced by a bare "<b>", so that the HTML
// parser, whose quote rule is stricter than a browser's, sees the tags
// where a browser sees them. A "<" that opens no tag (a < b) is text, kept
// as a reference the decoding turns back into "<"; a tag the page ends in
// ends the text, as in a browser.
std::string BareTags(std::string_view html) {
  std::string out;
  out.reserve(html.size());
  size_t pos = 0;
  for (;;) {
    const size_t lt = html.find('<', pos);
    if (lt == std::string_view::npos) break;
    out.append(html.substr(pos, lt - pos));
    const char next = lt + 1 < html.size() ? html[lt + 1] : '\0';
    if (!IsAsciiAlpha(next) && next != '/' && next != '!' && next != '?') {
      out.append("&lt;");
      pos = lt + 1;
      continue;
    }
    const size_t end = TagEnd(html, lt);
    if (end == std::string_view::npos) return out;
    out.append("<b>");
    pos = end;
  }
  out.append(html.substr(pos));
  return out;
}

}  // namespace

std::string HtmlToText(std::string_view html) {
  const std::string page =
      BareTags(DropElements(DropElements(DropComments(html), "script"), "style"));
  if (page.empty()) return std::string();
  Tagsieve sieve;
  sieve.Load(text(page.data(), page.data() + page.size() - 1, 0), nullptr, 0);
  char* plain = nullptr;
  // The sieve fails only when it cannot get the text's buffer: any page
  // converts.
  if (sieve.bConvertHtmlToPlainText(&plain) == 0) throw std::bad_alloc();
  std::unique_ptr<char, void (*)(char*)> owner(plain, [](char* p) { ::operator delete(p); });
  // The parser writes at most one byte per page byte into a zeroed buffer.
  const size_t length = strnlen(plain, page.size());
  return lumora::HtmlUnescape(std::string_view(plain, length));
}
