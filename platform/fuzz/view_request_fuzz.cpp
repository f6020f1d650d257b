// libFuzzer target over the window view's requests, which come from any
// local program: parsing must fail cleanly, and a parsed head must keep
// its caps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/view/http_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lumora::view::HttpRequest request;
  size_t head = 0;
  if (lumora::view::ParseRequestHead(bytes, &request, &head) == lumora::view::ParseStatus::kDone) {
    if (head > size || head > lumora::view::kMaxHead ||
        request.content_length > lumora::view::kMaxBody ||
        request.headers.size() > lumora::view::kMaxHeaders) {
      abort();
    }
  }
  std::map<std::string, std::string> fields;
  lumora::view::ParseForm(bytes, &fields);
  for (const auto& [name, value] : fields) {
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos) abort();
  }
  // A page's list of open windows, as its poll and its return address
  // carry it.
  const std::set<std::string> known = lumora::view::ParseKnownList(bytes, 256);
  if (known.size() > 256) abort();
  for (const std::string& key : known) {
    if (key.empty() || key.size() > lumora::view::kMaxKnownKey ||
        key.find('.') != std::string::npos) {
      abort();
    }
  }
  const std::string escaped = lumora::view::HtmlEscape(bytes);
  if (escaped.find_first_of("<>\"'") != std::string::npos) abort();
  return 0;
}
