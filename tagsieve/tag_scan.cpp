// The tag scanner (see tag_scan.h).
#include "tagsieve/tag_scan.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "platform/text_case.h"

namespace tagsieve {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsTokenEnd(char c) { return IsWhite(c) || c == '<' || c == '=' || c == '>'; }

bool NameIs(const char* p, int n, std::string_view word) {
  if (static_cast<size_t>(n) != word.size()) return false;
  for (int i = 0; i < n; ++i) {
    if (lumora::AsciiLower(p[i]) != word[static_cast<size_t>(i)]) return false;
  }
  return true;
}

const char* Find(const char* pos, const char* limit, char c) {
  const void* p = std::memchr(pos, c, static_cast<size_t>(limit - pos));
  return static_cast<const char*>(p);
}

}  // namespace

int IdentifyTagName(const text& name) {
  static constexpr std::string_view kNames[] = {"a",  "img", "table",  "td",  "th",    "tr",
                                                "ul", "ol",  "li",     "!--", "meta",  "br",
                                                "hr", "p",   "center", "pre", "title", "html"};
  const int n = name.GetLength();
  if (n == 0 || n > 6) return kTagUnknown;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    if (NameIs(name.m_pStart, n, kNames[i])) return static_cast<int>(i) + 1;
  }
  return kTagUnknown;
}

int IdentifyTagType(const text& name) {
  if (name.IsEmpty()) return kNoFurtherTag;
  if (name.GetLength() > 0 && name.m_pStart[0] == '/') {
    const text rest(name.m_pStart + 1, name.m_pEnd, 0);
    return IdentifyTagName(rest) + kEndTag;
  }
  return IdentifyTagName(name);
}

bool FindNextTag(const char* pos, const char* limit, FoundTag* out) {
  if (pos == nullptr || pos >= limit) return false;
  const char* lt = Find(pos, limit, '<');
  if (lt == nullptr) return false;
  const char* p = lt + 1;
  while (p < limit && *p == ' ') ++p;
  const char* q = p;
  while (q < limit && *q != ' ' && *q != '>') ++q;
  if (q >= limit) return false;
  out->lt = lt;
  out->name.Set(p, q - 1, 0);
  return true;
}

const char* SkipToTagEnd(const char* pos, const char* limit) {
  const char* p = pos;
  while (p != nullptr && p < limit) {
    if (*p == '>') return p;
    if (*p == '"') {
      p = Find(p + 1, limit, '"');
      if (p == nullptr) return nullptr;
    }
    ++p;
  }
  return nullptr;
}

const char* ReadAttributes(const char* pos, const char* limit, AttributeSink* sink) {
  const char* p = pos;
  // The rest of the tag name.
  while (p < limit && *p != ' ' && *p != '>') ++p;
  for (;;) {
    while (p < limit && IsWhite(*p)) ++p;
    if (p >= limit) return nullptr;
    const char* name_end = p + 1;  // one past the name token
    if (!IsTokenEnd(*p)) {
      while (name_end < limit && !IsTokenEnd(*name_end)) ++name_end;
      if (name_end >= limit) return nullptr;
    }
    if (*p == '>') return p;
    const text name(p, name_end - 1, 0);
    if (!sink->WantsValue(name)) {
      sink->Bare(name);
      p = name_end;
      continue;
    }
    p = name_end;
    while (p < limit && (IsWhite(*p) || *p == '=')) ++p;
    if (p >= limit) return nullptr;
    const char* value = p;
    const char* ender;
    if (*p == '"') {
      ++value;
      ender = value;
      while (ender < limit && *ender != '"' && *ender != '>') ++ender;
    } else {
      ender = value;
      while (ender < limit && !IsWhite(*ender) && *ender != '<' && *ender != '>') ++ender;
    }
    if (ender >= limit) return nullptr;
    if (ender > value) sink->Value(name, text(value, ender - 1, 0));
    // A ">" that ends a value ends the attributes too: reading never steps
    // past it. Otherwise a closing quote or the ender of an empty value is
    // passed over; a non-empty unquoted value is followed from its ender.
    if (*ender == '>') {
      p = ender;
    } else if (*p == '"' || ender == value) {
      p = ender + 1;
    } else {
      p = ender;
    }
  }
}

}  // namespace tagsieve
