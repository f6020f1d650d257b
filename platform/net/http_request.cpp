// The local servers' request heads (see http_request.h).
#include "platform/net/http_request.h"

#include <cctype>

#include "platform/hex_digit.h"
#include "platform/text_case.h"

namespace lumora {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= ' ' || c >= 0x7F || c == ':' || c == '(' || c == ')' || c == '"' || c == '/' ||
        c == '[' || c == ']' || c == '{' || c == '}' || c == ',' || c == ';' || c == '=') {
      return false;
    }
  }
  return true;
}

// A request target: printable ASCII without spaces.
bool IsTarget(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (c <= ' ' || c >= 0x7F) return false;
  }
  return true;
}

// Splits the request line into *head; false when it is not one.
bool ParseRequestLine(std::string_view line, RequestHead* head) {
  const size_t sp1 = line.find(' ');
  const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
    return false;
  }
  const std::string_view method = line.substr(0, sp1);
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!IsToken(method) || (version != "HTTP/1.0" && version != "HTTP/1.1") || !IsTarget(target)) {
    return false;
  }
  constexpr std::string_view kScheme = "http://";
  if (target.front() != '/') {
    if (target.size() <= kScheme.size() ||
        AsciiLower(target.substr(0, kScheme.size())) != kScheme) {
      return false;
    }
    target.remove_prefix(kScheme.size());
    const size_t end = target.find_first_of("/?");
    head->authority = AsciiLower(target.substr(0, end));
    if (head->authority.empty()) return false;
    target = end == std::string_view::npos ? std::string_view() : target.substr(end);
  }
  head->method = std::string(method);
  head->target = target.empty() || target.front() == '?' ? std::string("/").append(target)
                                                         : std::string(target);
  const size_t q = head->target.find('?');
  head->has_query = q != std::string::npos;
  head->path = head->target.substr(0, q);
  if (head->has_query) head->query = head->target.substr(q + 1);
  return true;
}

}  // namespace

const std::string* RequestHead::Find(std::string_view lower_name) const {
  for (const auto& [n, v] : headers) {
    if (n == lower_name) return &v;
  }
  return nullptr;
}

std::string RequestHead::Header(std::string_view lower_name) const {
  const std::string* value = Find(lower_name);
  return value == nullptr ? std::string() : *value;
}

size_t HeadLength(std::string_view bytes) {
  size_t at = 0;
  for (;;) {
    const size_t nl = bytes.find('\n', at);
    if (nl == std::string_view::npos) return 0;
    const size_t length = nl - at;
    // The first line is the request line, never the end; an empty line after
    // it (LF or CR LF) ends the head.
    if (at != 0 && (length == 0 || (length == 1 && bytes[at] == '\r'))) return nl + 1;
    at = nl + 1;
  }
}

HeadStatus ParseRequestHead(std::string_view bytes, const HeadLimits& limits, RequestHead* head,
                            size_t* head_length) {
  const size_t length = HeadLength(bytes);
  if (length == 0) {
    return bytes.size() >= limits.max_head ? HeadStatus::kTooLong : HeadStatus::kIncomplete;
  }
  if (length > limits.max_head) return HeadStatus::kTooLong;
  RequestHead r;
  std::string_view rest = bytes.substr(0, length);
  bool first = true;
  for (;;) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest.remove_prefix(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (unsigned char c : line) {
      if (c == 0 || c == '\r') return HeadStatus::kBad;
    }
    if (first) {
      first = false;
      if (!ParseRequestLine(line, &r)) return HeadStatus::kBad;
      r.request_line = std::string(line);
      continue;
    }
    if (line.empty()) break;  // the blank line HeadLength found
    if (line.front() == ' ' || line.front() == '\t') return HeadStatus::kBad;  // folded
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
      return HeadStatus::kBad;
    }
    if (r.headers.size() >= limits.max_headers) return HeadStatus::kBad;
    std::string name = AsciiLower(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    if ((name == "host" || name == "content-length") && r.Has(name)) return HeadStatus::kBad;
    if (name == "transfer-encoding") return HeadStatus::kBad;
    if (name == "content-length") {
      if (value.empty() || value.size() > 18) return HeadStatus::kBad;
      size_t n = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return HeadStatus::kBad;
        n = n * 10 + static_cast<size_t>(c - '0');
      }
      if (n > limits.max_body) return HeadStatus::kBad;
      r.content_length = n;
    }
    r.headers.emplace_back(std::move(name), value);
  }
  *head = std::move(r);
  *head_length = length;
  return HeadStatus::kDone;
}

bool HostIsThisServer(std::string_view host, uint16_t port) {
  const std::string h = AsciiLower(host);
  const std::string p = std::to_string(port);
  return h == "127.0.0.1:" + p || h == "localhost:" + p;
}

bool OriginIsThisServer(std::string_view origin, uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  return AsciiLower(origin.substr(0, kScheme.size())) == kScheme &&
         HostIsThisServer(origin.substr(kScheme.size()), port);
}

bool RefererIsThisServer(std::string_view referer, uint16_t port) {
  const size_t scheme = referer.find("://");
  const size_t slash = referer.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
  return OriginIsThisServer(referer.substr(0, slash), port);
}

bool HeadIsForThisServer(const RequestHead& head, uint16_t port) {
  const std::string* host = head.Find("host");
  return host != nullptr && HostIsThisServer(*host, port) &&
         (head.authority.empty() || HostIsThisServer(head.authority, port));
}

bool FromOtherSite(const RequestHead& head, uint16_t port) {
  const std::string site = AsciiLower(head.Header("sec-fetch-site"));
  if (site == "cross-site" || site == "same-site") return true;
  if (head.Has("origin") && !OriginIsThisServer(head.Header("origin"), port)) return true;
  return head.Has("referer") && !RefererIsThisServer(head.Header("referer"), port);
}

bool UrlDecode(std::string_view in, std::string* out) {
  std::string s;
  s.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c == '+') {
      c = ' ';
    } else if (c == '%') {
      if (i + 2 >= in.size()) return false;
      const int hi = HexDigitValue(in[i + 1]), lo = HexDigitValue(in[i + 2]);
      if (hi < 0 || lo < 0) return false;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0') return false;
    s += c;
  }
  *out = std::move(s);
  return true;
}

bool ParseFormInOrder(std::string_view body,
                      std::vector<std::pair<std::string, std::string>>* fields) {
  fields->clear();
  while (!body.empty()) {
    const size_t amp = body.find('&');
    const std::string_view pair = body.substr(0, amp);
    body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    std::string name, value;
    if (!UrlDecode(pair.substr(0, eq), &name)) return false;
    if (eq != std::string_view::npos && !UrlDecode(pair.substr(eq + 1), &value)) return false;
    fields->emplace_back(std::move(name), std::move(value));
  }
  return true;
}

bool ParseForm(std::string_view body, std::map<std::string, std::string>* fields) {
  fields->clear();
  std::vector<std::pair<std::string, std::string>> in_order;
  if (!ParseFormInOrder(body, &in_order)) return false;
  for (auto& [name, value] : in_order) fields->emplace(std::move(name), std::move(value));
  return true;
}

}  // namespace lumora
