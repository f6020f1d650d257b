// The head of one HTTP request as the local server reads it: the request
// line and the header lines up to the blank line, with the checks that
// keep other sites and other machines' names out:
//   - `Host` must name this server: "127.0.0.1:PORT" or "localhost:PORT";
//   - a request that opens, launches or fetches is refused when the browser
//     says it comes from another site (Sec-Fetch-Site cross-site or
//     same-site) or names a foreign Origin or Referer.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// At most this many bytes of request head are read.
inline constexpr size_t kMaxRequestHead = 8192;

struct RequestHead {
  std::string request_line;                    // without its line end
  std::map<std::string, std::string> headers;  // lower-case name -> first value, trimmed
  // The header's value, "" when absent.
  std::string Header(const std::string& lower_name) const;
  bool Has(const std::string& lower_name) const { return headers.count(lower_name) != 0; }
};

// Splits a head (what was read up to and including the blank line, or less
// when the peer stopped early). Lines end with "\n" or "\r\n".
RequestHead ParseRequestHead(const std::string& head);

// True when the head holds its terminating blank line.
bool HeadComplete(const std::string& received);

// Whether `host` names this server on `port`.
bool HostIsThisServer(const std::string& host, uint16_t port);

// Whether the browser marks the request as coming from another site.
bool FromOtherSite(const RequestHead& head, uint16_t port);
