// The request heads of the local HTTP servers (the search server and the
// window view), read by one parser so that the servers, and each server's
// gatherer and its parser, agree on what a head is:
//   - a head is the request line and the header lines up to the first empty
//     line; every line ends with LF, optionally preceded by CR (HeadLength);
//   - the request line is METHOD SP target SP HTTP/1.0 or HTTP/1.1, the
//     target in origin form ("/path?query") or in absolute form
//     ("http://authority/path?query"), whose authority must then name the
//     server as Host does;
//   - a header line is a token, a colon and a value: a space before the
//     colon ("Host : x"), a folded line, a line without a colon, a CR or NUL
//     inside a line are refused, as are a second Host or Content-Length,
//     any Transfer-Encoding, and a body or header count past the server's
//     limits.
// Input is hostile: a head is parsed only once it has ended within the
// server's limit, so no check ever reads a head cut short.
//
// Beside the head: the Host, Origin and other-site checks both servers
// make, and the decoding of query strings and forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/export.h"

namespace lumora {

struct HeadLimits {
  size_t max_head;     // bytes of head, blank line included
  size_t max_body;     // largest Content-Length taken
  size_t max_headers;  // header lines
};

struct PLATFORM_EXPORT RequestHead {
  std::string request_line;  // without its line end
  std::string method;        // "GET", "POST", ...
  std::string authority;     // of an absolute-form target, lower case; else ""
  std::string target;        // in origin form ("/..."), as sent
  std::string path;          // the target before '?', as sent (not decoded)
  std::string query;         // after '?', as sent
  bool has_query = false;    // the target holds a '?'
  // Header lines in order; names in lower case, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;
  size_t content_length = 0;

  // The first header named `lower_name`; null when none.
  const std::string* Find(std::string_view lower_name) const;
  // Its value, "" when absent.
  std::string Header(std::string_view lower_name) const;
  bool Has(std::string_view lower_name) const { return Find(lower_name) != nullptr; }
};

// kTooLong: the head does not end within max_head bytes; it is not parsed.
enum class HeadStatus { kIncomplete, kDone, kBad, kTooLong };

// The bytes the head at the start of `bytes` takes, its blank line
// included; 0 while no empty line has arrived.
PLATFORM_EXPORT size_t HeadLength(std::string_view bytes);

// Parses the head at the start of `bytes`. kDone fills *head and sets
// *head_length to HeadLength(bytes); the body (if any) follows.
PLATFORM_EXPORT HeadStatus ParseRequestHead(std::string_view bytes, const HeadLimits& limits,
                                            RequestHead* head, size_t* head_length);

// Whether `host` ("127.0.0.1:PORT" or "localhost:PORT", any case) names
// this server on `port`.
PLATFORM_EXPORT bool HostIsThisServer(std::string_view host, uint16_t port);
// Whether `origin` is "http://" and a host naming this server.
PLATFORM_EXPORT bool OriginIsThisServer(std::string_view origin, uint16_t port);
// Whether a Referer's scheme and authority name this server.
PLATFORM_EXPORT bool RefererIsThisServer(std::string_view referer, uint16_t port);
// Whether the head names this server: its Host line (one, the parser sees
// to that) and the authority of an absolute-form target.
PLATFORM_EXPORT bool HeadIsForThisServer(const RequestHead& head, uint16_t port);
// Whether the browser marks the request as coming from another site:
// Sec-Fetch-Site cross-site or same-site, or an Origin or Referer that does
// not name this server (a sandboxed page's Origin "null" among them). Any
// one mark is enough, whatever the others say.
PLATFORM_EXPORT bool FromOtherSite(const RequestHead& head, uint16_t port);

// %XX and '+' decoded; false for a malformed escape or a NUL.
PLATFORM_EXPORT bool UrlDecode(std::string_view in, std::string* out);

// Fields of a form or query string; a repeated name keeps its first value.
// False when a field does not decode.
PLATFORM_EXPORT bool ParseForm(std::string_view body, std::map<std::string, std::string>* fields);

// The same fields in the order they come, a repeated name each time.
PLATFORM_EXPORT bool ParseFormInOrder(std::string_view body,
                                      std::vector<std::pair<std::string, std::string>>* fields);

}  // namespace lumora
