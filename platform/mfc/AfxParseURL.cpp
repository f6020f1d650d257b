#include "platform/mfc/AfxParseURL.h"

#include <string>
#include <string_view>

#include "platform/text_case.h"

namespace {

struct Scheme {
  const char* name;
  DWORD type;
  INTERNET_PORT port;
};

constexpr Scheme kSchemes[] = {
    {"ftp", AFX_INET_SERVICE_FTP, 21},   {"gopher", AFX_INET_SERVICE_GOPHER, 70},
    {"http", AFX_INET_SERVICE_HTTP, 80}, {"https", AFX_INET_SERVICE_HTTP, 443},
    {"file", AFX_INET_SERVICE_FILE, 0},  {"news", AFX_INET_SERVICE_NEWS, 0},
};

}  // namespace

BOOL AfxParseURL(const char* url, DWORD& service_type, CString& server, CString& object,
                 INTERNET_PORT& port) {
  service_type = 0;
  server.Empty();
  object.Empty();
  port = 0;
  if (url == nullptr) return FALSE;
  std::string_view text(url);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) return FALSE;
  const Scheme* scheme = nullptr;
  for (const Scheme& s : kSchemes) {
    if (lumora::AsciiEqualNoCase(text.substr(0, colon), s.name)) scheme = &s;
  }
  if (scheme == nullptr) return FALSE;
  service_type = scheme->type;
  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return FALSE;
  rest.remove_prefix(2);
  const size_t slash = rest.find_first_of("/?#");
  std::string_view host = rest.substr(0, slash);
  const size_t at = host.rfind('@');
  if (at != std::string_view::npos) host.remove_prefix(at + 1);
  INTERNET_PORT parsed_port = scheme->port;
  const size_t port_colon = host.rfind(':');
  if (port_colon != std::string_view::npos) {
    std::string_view digits = host.substr(port_colon + 1);
    host = host.substr(0, port_colon);
    if (!digits.empty()) {
      uint32_t value = 0;
      for (char c : digits) {
        if (c < '0' || c > '9') return FALSE;
        value = value * 10 + static_cast<uint32_t>(c - '0');
        if (value > 65535) return FALSE;
      }
      parsed_port = static_cast<INTERNET_PORT>(value);
    }
  }
  server = CString(host);
  if (slash == std::string_view::npos) {
    object = "/";
  } else {
    object = CString(rest.substr(slash));
    if (rest[slash] != '/') object = "/" + object;
  }
  port = parsed_port;
  return TRUE;
}
