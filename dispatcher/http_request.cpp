// Request heads of the local server; see http_request.h.
#include "dispatcher/http_request.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool IsOwnOrigin(const std::string& origin, uint16_t port) {
  std::string o = Lower(origin);
  std::string p = std::to_string(port);
  return o == "http://127.0.0.1:" + p || o == "http://localhost:" + p;
}

}  // namespace

std::string RequestHead::Header(const std::string& lower_name) const {
  auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

bool HeadComplete(const std::string& received) {
  return received.find("\r\n\r\n") != std::string::npos ||
         received.find("\n\n") != std::string::npos;
}

RequestHead ParseRequestHead(const std::string& head) {
  RequestHead out;
  size_t pos = 0;
  bool first = true;
  while (pos < head.size()) {
    size_t nl = head.find('\n', pos);
    bool complete = nl != std::string::npos;
    if (!complete) nl = head.size();
    std::string line = head.substr(pos, nl - pos);
    pos = nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      out.request_line = line;
      first = false;
      continue;
    }
    if (line.empty()) break;
    if (!complete) break;  // a header line cut short is not taken
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    std::string name = Lower(line.substr(0, colon));
    ++out.counts[name];
    if (!out.headers.count(name)) out.headers[name] = Trim(line.substr(colon + 1));
  }
  return out;
}

bool HostIsThisServer(const std::string& host, uint16_t port) {
  std::string h = Lower(host);
  std::string p = std::to_string(port);
  return h == "127.0.0.1:" + p || h == "localhost:" + p;
}

bool HeadIsForThisServer(const RequestHead& head, uint16_t port) {
  auto count = head.counts.find("host");
  return count != head.counts.end() && count->second == 1 &&
         HostIsThisServer(head.Header("host"), port);
}

bool FromOtherSite(const RequestHead& head, uint16_t port) {
  std::string site = Lower(head.Header("sec-fetch-site"));
  if (site == "cross-site" || site == "same-site") return true;
  if (head.Has("origin") && !IsOwnOrigin(head.Header("origin"), port)) return true;
  if (head.Has("referer")) {
    std::string referer = head.Header("referer");
    size_t slash =
        referer.find('/', referer.find("://") == std::string::npos ? 0 : referer.find("://") + 3);
    std::string origin = slash == std::string::npos ? referer : referer.substr(0, slash);
    if (!IsOwnOrigin(origin, port)) return true;
  }
  return false;
}

bool NotANavigation(const RequestHead& head) {
  if (head.Has("sec-fetch-mode") && Lower(head.Header("sec-fetch-mode")) != "navigate") return true;
  std::string dest = Lower(head.Header("sec-fetch-dest"));
  return dest == "image" || dest == "script" || dest == "style";
}
