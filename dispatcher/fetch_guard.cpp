// The server's fetches stay off this machine; see fetch_guard.h.
#include "dispatcher/fetch_guard.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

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
constexpr size_t kLocalNameLength = sizeof kLocalName - 1;

bool IsLocalName(std::string host) {
  host = lumora::AsciiLower(host);
  if (!host.empty() && host.back() == '.') host.pop_back();
  return host == kLocalName ||
         (host.size() > kLocalNameLength &&
          host.compare(host.size() - kLocalNameLength - 1, std::string::npos, ".localhost") == 0);
}

}  // namespace

bool UrlNamesThisMachine(const std::string& url, const OpenPorts& open) {
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
    return true;
  char* raw_host = nullptr;
  char* raw_port = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &raw_host, 0) != CURLUE_OK) return true;
  Text host_text(raw_host);
  if (curl_url_get(parsed.get(), CURLUPART_PORT, &raw_port, CURLU_DEFAULT_PORT) != CURLUE_OK)
    return true;
  Text port_text(raw_port);
  std::string host = host_text.get();
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // A zone ("%eth0") names no other machine.
  const size_t zone = host.find('%');
  if (zone != std::string::npos) host.resize(zone);
  if (!IsLocalName(host) && !lumora::IsThisMachine(host)) return false;
  const unsigned long port = std::strtoul(port_text.get(), nullptr, 10);
  return open.count(static_cast<uint16_t>(port)) == 0 || port > 0xFFFF;
}

bool MayConnect(const void* address, size_t length, const OpenPorts& open) {
  uint16_t port = 0;
  return !lumora::IsThisMachine(address, length, &port) || open.count(port) != 0;
}
