// url: host and domain of a URL (see url.h).
#include "tagsieve/url.h"

#include <string_view>

#include "tagsieve/url_parse.h"

namespace {

std::string_view View(const text& t) {
  return t.IsEmpty() ? std::string_view() : std::string_view(t.m_pStart, t.GetLength());
}

// The characters [begin, end) of t as a text; empty when there are none.
text Slice(const text& t, size_t begin, size_t end) {
  if (end <= begin) return text();
  return text(t.m_pStart + begin, t.m_pStart + end - 1, 0);
}

}  // namespace

text url::tGetHostName(const char* s) { return tGetHostName(text(s)); }

text url::tGetHostName(const text& t) {
  tagsieve::UrlAuthority a;
  if (!tagsieve::SplitAuthority(View(t), &a)) return text();
  return Slice(t, a.authority_begin, a.authority_end);
}

text url::tGetHostName(const text& t, CString& host) {
  if (t.GetLength() == 0) return text();
  tagsieve::UrlAuthority a;
  if (!tagsieve::SplitAuthority(View(t), &a)) {
    host.Empty();
    return text();
  }
  host = CString(t.m_pStart + a.server_begin, static_cast<int>(a.server_end - a.server_begin));
  return Slice(t, a.server_begin, a.server_end);
}

text url::tGetDomainName(const text& t) {
  tagsieve::UrlAuthority a;
  if (!tagsieve::SplitAuthority(View(t), &a) || a.server_end == a.server_begin) return text();
  const std::string_view server = View(t).substr(a.server_begin, a.server_end - a.server_begin);
  const size_t dot = server.rfind('.');
  if (dot == std::string_view::npos) return Slice(t, a.server_begin, a.server_end);
  return Slice(t, a.server_begin + dot + 1, a.server_end);
}
