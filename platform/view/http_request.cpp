// Parsing of the window view's requests (see http_request.h).
#include "platform/view/http_request.h"

#include <cctype>

namespace lumora::view {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::string* HttpRequest::Header(std::string_view name) const {
  for (const auto& [n, v] : headers) {
    if (n == name) return &v;
  }
  return nullptr;
}

ParseStatus ParseRequestHead(std::string_view bytes, HttpRequest* request, size_t* head_length) {
  size_t end = bytes.find("\r\n\r\n");
  size_t blank = 4;
  const size_t lf = bytes.find("\n\n");
  if (lf != std::string_view::npos && (end == std::string_view::npos || lf < end)) {
    end = lf;
    blank = 2;
  }
  if (end == std::string_view::npos) {
    return bytes.size() >= kMaxHead ? ParseStatus::kTooLong : ParseStatus::kIncomplete;
  }
  if (end + blank > kMaxHead) return ParseStatus::kTooLong;
  HttpRequest r;
  std::string_view head = bytes.substr(0, end);
  bool first = true;
  while (!head.empty() || first) {
    size_t nl = head.find('\n');
    std::string_view line = head.substr(0, nl);
    head = nl == std::string_view::npos ? std::string_view() : head.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (unsigned char c : line) {
      if (c == 0 || c == '\r') return ParseStatus::kBad;
    }
    if (first) {
      first = false;
      const size_t sp1 = line.find(' ');
      const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
      if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos) {
        return ParseStatus::kBad;
      }
      r.method = std::string(line.substr(0, sp1));
      const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
      const std::string_view version = line.substr(sp2 + 1);
      if (!IsToken(r.method) || (version != "HTTP/1.0" && version != "HTTP/1.1")) {
        return ParseStatus::kBad;
      }
      if (target.empty() || target.front() != '/') return ParseStatus::kBad;
      const size_t q = target.find('?');
      if (!UrlDecode(target.substr(0, q), &r.path)) return ParseStatus::kBad;
      if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
      continue;
    }
    if (line.empty()) return ParseStatus::kBad;
    if (line.front() == ' ' || line.front() == '\t') return ParseStatus::kBad;  // folded
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
      return ParseStatus::kBad;
    }
    if (r.headers.size() >= kMaxHeaders) return ParseStatus::kBad;
    const std::string name = Lower(line.substr(0, colon));
    const std::string value(Trim(line.substr(colon + 1)));
    if ((name == "host" || name == "content-length") && r.Header(name) != nullptr) {
      return ParseStatus::kBad;
    }
    if (name == "transfer-encoding") return ParseStatus::kBad;
    if (name == "content-length") {
      if (value.empty() || value.size() > 6) return ParseStatus::kBad;
      size_t n = 0;
      for (char c : value) {
        if (c < '0' || c > '9') return ParseStatus::kBad;
        n = n * 10 + static_cast<size_t>(c - '0');
      }
      if (n > kMaxBody) return ParseStatus::kBad;
      r.content_length = n;
    }
    r.headers.emplace_back(name, value);
  }
  *request = std::move(r);
  *head_length = end + blank;
  return ParseStatus::kDone;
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
      const int hi = HexDigit(in[i + 1]), lo = HexDigit(in[i + 2]);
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

bool ParseForm(std::string_view body, std::map<std::string, std::string>* fields) {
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
    fields->emplace(std::move(name), std::move(value));
  }
  return true;
}

std::set<std::string> ParseKnownList(std::string_view list, size_t max_keys) {
  std::set<std::string> keys;
  for (char c : list) {
    if (c != '.' && !std::isalnum(static_cast<unsigned char>(c))) return keys;
  }
  size_t at = 0;
  while (at < list.size() && keys.size() < max_keys) {
    size_t end = list.find('.', at);
    if (end == std::string_view::npos) end = list.size();
    if (end > at && end - at <= kMaxKnownKey) keys.emplace(list.substr(at, end - at));
    at = end + 1;
  }
  return keys;
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace lumora::view
