// The server's fetches stay off this machine; see fetch_guard.h.
#include "dispatcher/fetch_guard.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/net/own_addresses.h"
#include "platform/text_case.h"

namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct TextFree {
  void operator()(char* p) const { curl_free(p); }
};
using Text = std::unique_ptr<char, TextFree>;

constexpr char kLocalName[] = "localhost";
// libcurl's port for a proxy named without one.
constexpr unsigned long kDefaultProxyPort = 1080;
constexpr size_t kLocalNameLength = sizeof kLocalName - 1;

bool IsLocalName(std::string host) {
  host = lumora::AsciiLower(host);
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host == kLocalName ||
         (host.size() > kLocalNameLength &&
          host.compare(host.size() - kLocalNameLength - 1, std::string::npos, ".localhost") == 0);
}

// The host (without brackets or zone) and port of `url` as libcurl reads
// it with `flags`; false when it cannot. A missing port is `default_port`,
// or the scheme's when that is 0.
bool HostAndPort(const std::string& url, unsigned flags, unsigned long default_port,
                 std::string* host, unsigned long* port) {
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), flags) != CURLUE_OK)
    return false;
  char* raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw, 0) != CURLUE_OK) return false;
  *host = Text(raw).get();
  if (host->size() >= 2 && host->front() == '[' && host->back() == ']')
    *host = host->substr(1, host->size() - 2);
  // A zone ("%eth0") names no other machine.
  const size_t zone = host->find('%');
  if (zone != std::string::npos) host->resize(zone);
  raw = nullptr;
  const CURLUcode got =
      curl_url_get(parsed.get(), CURLUPART_PORT, &raw, default_port == 0 ? CURLU_DEFAULT_PORT : 0);
  Text port_text(raw);
  if (got == CURLUE_NO_PORT) {
    *port = default_port;
    return true;
  }
  if (got != CURLUE_OK) return false;
  *port = std::strtoul(port_text.get(), nullptr, 10);
  return true;
}

// A host of dots alone ("...", "."): libcurl takes it, but it names no
// machine that can be told.
bool IsOnlyDots(const std::string& host) {
  return !host.empty() && host.find_first_not_of('.') == std::string::npos;
}

bool HostIsThisMachine(const std::string& host) {
  if (IsLocalName(host) || lumora::IsThisMachine(host)) return true;
  // A host ending in the root's dot ("127.0.0.1.", "0x7f.1.") is the same
  // host to a resolver or a proxy: it is read again without the dots, as
  // libcurl reads a host, so that a numeric form is still seen.
  const size_t end = host.find_last_not_of('.');
  if (host.empty() || host.back() != '.' || end == std::string::npos) return false;
  std::string bare;
  unsigned long port = 0;
  if (!HostAndPort("http://" + host.substr(0, end + 1) + "/", 0, 0, &bare, &port)) return true;
  return IsLocalName(bare) || lumora::IsThisMachine(bare);
}

}  // namespace

bool UrlNamesThisMachine(const std::string& url, const OpenPorts& open) {
  std::string host;
  unsigned long port = 0;
  if (!HostAndPort(url, 0, 0, &host, &port) || IsOnlyDots(host)) return true;
  if (!HostIsThisMachine(host)) return false;
  return port > 0xFFFF || open.count(static_cast<uint16_t>(port)) == 0;
}

std::optional<uint16_t> ProxyPortOnThisMachine(const std::string& proxy) {
  std::string host;
  unsigned long port = 0;
  if (!HostAndPort(proxy, CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME, kDefaultProxyPort, &host,
                   &port) ||
      port == 0 || port > 0xFFFF || IsOnlyDots(host) || !HostIsThisMachine(host))
    return std::nullopt;
  return static_cast<uint16_t>(port);
}

bool MayConnect(const void* address, size_t length, const OpenPorts& open) {
  uint16_t port = 0;
  return !lumora::IsThisMachine(address, length, &port) || open.count(port) != 0;
}
