// A page's list of what was open when it was rendered ("w12.m3": keys of
// letters and digits joined by '.'), as its poll and its return address
// carry it back from the browser.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace lumora::view {

constexpr size_t kMaxKnownKey = 12;

// The list as a set of at most `max_keys` keys of at most kMaxKnownKey
// characters; longer or other keys are dropped. Empty when `list` holds
// anything but letters, digits and '.'.
std::set<std::string> ParseKnownList(std::string_view list, size_t max_keys);

}  // namespace lumora::view
