// Request heads of the local server; see http_request.h.
#include "dispatcher/http_request.h"

#include "platform/text_case.h"

bool NotANavigation(const RequestHead& head) {
  if (head.Has("sec-fetch-mode") && lumora::AsciiLower(head.Header("sec-fetch-mode")) != "navigate")
    return true;
  std::string dest = lumora::AsciiLower(head.Header("sec-fetch-dest"));
  return dest == "image" || dest == "script" || dest == "style";
}

bool LoadedByOtherSite(const RequestHead& head, uint16_t port) {
  if (!FromOtherSite(head, port)) return false;
  if (head.Has("sec-fetch-mode") && lumora::AsciiLower(head.Header("sec-fetch-mode")) != "navigate")
    return true;
  if (head.Has("sec-fetch-dest") && lumora::AsciiLower(head.Header("sec-fetch-dest")) != "document")
    return true;
  return head.Has("origin") && !lumora::OriginIsThisServer(head.Header("origin"), port);
}

bool FromOwnPage(const RequestHead& head, uint16_t port) {
  if (FromOtherSite(head, port)) return false;
  if (head.Has("sec-fetch-site"))
    return lumora::AsciiLower(head.Header("sec-fetch-site")) == "same-origin";
  return head.Has("referer");  // of this server: another's is another site's
}
