// The head of one HTTP request as the local server reads it: the request
// line and the header lines up to the blank line, with the checks that
// keep other sites and other machines' names out:
//   - a head is parsed only when it ends (its blank line) within
//     kMaxRequestHead bytes: a head cut short would lose the very lines the
//     checks below read;
//   - `Host` must name this server: "127.0.0.1:PORT" or "localhost:PORT",
//     and only once (two Host lines name no one server);
//   - a request that opens, launches or fetches is refused when the browser
//     says it comes from another site (Sec-Fetch-Site cross-site or
//     same-site) or names a foreign Origin or Referer, and when the browser
//     says it is not a navigation (an image, script or style a page loads,
//     or a fetch of its script).
#pragma once

#include <cstdint>
#include <map>
#include <string>

// At most this many bytes of request head are read.
inline constexpr size_t kMaxRequestHead = 8192;

struct RequestHead {
  std::string request_line;                    // without its line end
  std::map<std::string, std::string> headers;  // lower-case name -> first value, trimmed
  std::map<std::string, int> counts;           // lower-case name -> lines of that name
  // The header's value, "" when absent.
  std::string Header(const std::string& lower_name) const;
  bool Has(const std::string& lower_name) const { return headers.count(lower_name) != 0; }
};

// Splits a head (what was read up to and including the blank line). Lines
// end with "\n" or "\r\n"; a last line without its end is dropped. The
// server parses only heads that HeadComplete accepts.
RequestHead ParseRequestHead(const std::string& head);

// True when the head holds its terminating blank line.
bool HeadComplete(const std::string& received);

// Whether `host` names this server on `port`.
bool HostIsThisServer(const std::string& host, uint16_t port);
// Whether the head names this server in exactly one Host line.
bool HeadIsForThisServer(const RequestHead& head, uint16_t port);

// Whether the browser marks the request as coming from another site.
bool FromOtherSite(const RequestHead& head, uint16_t port);

// Whether the browser marks the request as something other than a person's
// navigation: Sec-Fetch-Mode present and not "navigate", or Sec-Fetch-Dest
// "image", "script" or "style".
bool NotANavigation(const RequestHead& head);
