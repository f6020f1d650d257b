// Server name of a URL (see url_parse.h).
#include "tagsieve/url_parse.h"

namespace tagsieve {

namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSchemeChar(char c) {
  return IsLetter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

}  // namespace

bool SplitAuthority(std::string_view url, UrlAuthority* out) {
  size_t i = 0;
  if (url.empty() || !IsLetter(url[0])) return false;
  while (i < url.size() && IsSchemeChar(url[i])) ++i;
  if (url.substr(i, 3) != "://") return false;
  const size_t begin = i + 3;
  size_t end = begin;
  while (end < url.size() && url[end] != '/' && url[end] != '?' && url[end] != '#') ++end;

  size_t server_begin = begin;
  const size_t at = url.substr(begin, end - begin).rfind('@');
  if (at != std::string_view::npos) server_begin = begin + at + 1;

  size_t server_end = server_begin;
  if (server_end < end && url[server_end] == '[') {
    while (server_end < end && url[server_end] != ']') ++server_end;
    if (server_end < end) ++server_end;  // keep the closing bracket
  } else {
    while (server_end < end && url[server_end] != ':') ++server_end;
  }
  out->authority_begin = begin;
  out->authority_end = end;
  out->server_begin = server_begin;
  out->server_end = server_end;
  return true;
}

}  // namespace tagsieve
