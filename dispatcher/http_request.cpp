// Request heads of the local server; see http_request.h.
#include "dispatcher/http_request.h"

#include "platform/text_case.h"

bool NotANavigation(const RequestHead& head) {
  if (head.Has("sec-fetch-mode") && lumora::AsciiLower(head.Header("sec-fetch-mode")) != "navigate")
    return true;
  std::string dest = lumora::AsciiLower(head.Header("sec-fetch-dest"));
  return dest == "image" || dest == "script" || dest == "style";
}
