// Which run requests the bar acts on; see run_request.h.
#include "hub/bar/run_request.h"

#include <cctype>
#include <string>

#include "platform/text_case.h"

bool IsLocalServerLink(std::string_view url, uint16_t port) {
  if (port == 0) return false;
  for (char c : url) {
    // No control characters or blanks anywhere: one plain link.
    if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
  }
  std::string_view rest;
  for (std::string_view host : {"http://127.0.0.1:", "http://localhost:"}) {
    if (lumora::AsciiEqualNoCase(url.substr(0, host.size()), host)) {
      rest = url.substr(host.size());
      break;
    }
  }
  if (rest.empty()) return false;
  const std::string digits = std::to_string(port);
  if (rest.substr(0, digits.size()) != digits) return false;
  rest.remove_prefix(digits.size());
  return !rest.empty() && (rest.front() == '/' || rest.front() == '?');
}
