// Lists of open windows (see known_list.h).
#include "platform/view/known_list.h"

#include <cctype>

namespace lumora::view {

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

}  // namespace lumora::view
