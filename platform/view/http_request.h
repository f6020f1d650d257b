// The requests the window view answers: an HTTP/1.x request head, a body of
// at most kMaxBody bytes announced by Content-Length, and the fields of an
// application/x-www-form-urlencoded form. Input is hostile: every size is
// checked against a cap before it is used, and anything the view has no
// use for (chunked bodies, folded or repeated Host lines) is refused.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::view {

constexpr size_t kMaxHead = 16 * 1024;
constexpr size_t kMaxBody = 64 * 1024;
constexpr size_t kMaxHeaders = 64;

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // the target before '?', percent-decoded
  std::string query;   // after '?', as sent
  // Header lines in order; names in lower case, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  size_t content_length = 0;

  // The value of the first header named `name` (lower case); null if none.
  const std::string* Header(std::string_view name) const;
};

// kTooLong: the head does not end within kMaxHead bytes; it is not parsed.
enum class ParseStatus { kIncomplete, kDone, kBad, kTooLong };

// Parses the head at the start of `bytes`. kDone sets *head_length to the
// bytes the head takes, blank line included.
ParseStatus ParseRequestHead(std::string_view bytes, HttpRequest* request, size_t* head_length);

// %XX and '+' decoded; false for a malformed escape or a NUL.
bool UrlDecode(std::string_view in, std::string* out);

// Fields of a form or query string; a repeated name keeps its first value.
// False when a field does not decode.
bool ParseForm(std::string_view body, std::map<std::string, std::string>* fields);

// A page's list of what was open when it was rendered ("w12.m3": keys of
// letters and digits joined by '.'), as a set of at most `max_keys` keys
// of at most kMaxKnownKey characters; longer or other keys are dropped.
// Empty when `list` holds anything but letters, digits and '.'.
constexpr size_t kMaxKnownKey = 12;
std::set<std::string> ParseKnownList(std::string_view list, size_t max_keys);

// Text made safe inside HTML elements and quoted attributes.
std::string HtmlEscape(std::string_view text);

}  // namespace lumora::view
