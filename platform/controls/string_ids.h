// The check that a table of texts gives each id one entry. Texts are found
// by the first entry of their id, so a second entry of an id would never
// be shown; every such table asserts at compile time where it is defined:
//
//   static_assert(lumora::RepeatedId(kStrings) == lumora::kNoRepeatedId,
//                 "two texts share an id");
//
// On failure the compiler shows the repeated id in the comparison.
#pragma once

#include <cstddef>

namespace lumora {

inline constexpr long long kNoRepeatedId = -1;

// The first id of `entries` (each with a member `id`) that a later entry
// repeats, or kNoRepeatedId. REQUIRES: no id is negative (string ids and
// error codes never are).
template <typename Entry, size_t N>
constexpr long long RepeatedId(const Entry (&entries)[N]) {
  for (size_t i = 0; i < N; ++i) {
    for (size_t j = i + 1; j < N; ++j) {
      if (entries[j].id == entries[i].id) return static_cast<long long>(entries[i].id);
    }
  }
  return kNoRepeatedId;
}

}  // namespace lumora
