// Request heads of the local server; see http_request.h.
#include "dispatcher/http_request.h"

namespace {

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

}  // namespace

bool FromOtherSite(const RequestHead& head, uint16_t port) {
  std::string site = Lower(head.Header("sec-fetch-site"));
  if (site == "cross-site" || site == "same-site") return true;
  if (head.Has("origin") && !lumora::OriginIsThisServer(head.Header("origin"), port)) return true;
  return head.Has("referer") && !lumora::RefererIsThisServer(head.Header("referer"), port);
}

bool NotANavigation(const RequestHead& head) {
  if (head.Has("sec-fetch-mode") && Lower(head.Header("sec-fetch-mode")) != "navigate") return true;
  std::string dest = Lower(head.Header("sec-fetch-dest"));
  return dest == "image" || dest == "script" || dest == "style";
}
