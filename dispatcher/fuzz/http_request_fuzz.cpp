// libFuzzer target over what any local program may send the local servers:
// a request head under either server's limits (the search server's here,
// the window view's in platform/view), a form or query string, a page's
// list of open windows; and the escaping of what pages show. Parsing must
// fail cleanly, a parsed head keep its limits and agree with HeadLength on
// where it ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "dispatcher/http_request.h"
#include "platform/net/html_escape.h"
#include "platform/net/http_request.h"
#include "platform/view/known_list.h"
#include "platform/view/view_server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const lumora::HeadLimits& limits : {kRequestLimits, lumora::view::kViewLimits}) {
    lumora::RequestHead head;
    size_t length = 0;
    if (lumora::ParseRequestHead(bytes, limits, &head, &length) == lumora::HeadStatus::kDone) {
      if (length == 0 || length > size || length > limits.max_head ||
          length != lumora::HeadLength(bytes) || head.content_length > limits.max_body ||
          head.headers.size() > limits.max_headers || head.target.empty() ||
          head.target[0] != '/' || head.path.find('?') != std::string::npos) {
        abort();
      }
      for (const auto& [name, value] : head.headers) {
        if (name.empty() || name.find_first_of(": \r\n") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
          abort();
        }
      }
      lumora::HeadIsForThisServer(head, 7654);
      lumora::RefererIsThisServer(head.Header("referer"), 7654);
      lumora::FromOtherSite(head, 7654);
    }
  }
  std::map<std::string, std::string> fields;
  lumora::ParseForm(bytes, &fields);
  for (const auto& [name, value] : fields) {
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) abort();
  }
  const std::set<std::string> known = lumora::view::ParseKnownList(bytes, 256);
  if (known.size() > 256) abort();
  for (const std::string& key : known) {
    if (key.empty() || key.size() > lumora::view::kMaxKnownKey ||
        key.find('.') != std::string::npos) {
      abort();
    }
  }
  const std::string escaped = lumora::HtmlEscape(bytes);
  if (escaped.find_first_of("<>\"'") != std::string::npos) abort();
  return 0;
}
