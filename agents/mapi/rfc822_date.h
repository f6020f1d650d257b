// The Date field in the one form mail programs write, read without the
// MIME parser: "[Www, ]D[D] Mon YYYY HH:MM:SS +HHMM" (RFC 5322's form with
// its day name, seconds and numeric zone, and nothing around it).
//
// What this reads, it reads to the second as the MIME parser does (the
// tests compare the two over every day and zone of the form); any other
// text is left to the parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace mapi {

// Seconds since 1970 (UTC) of `value` when it is of the form above, with
// a day of its month, a year from 1970 to 9999, a time below 24:00:00 and
// a zone below 24 hours; nullopt for anything else.
std::optional<int64_t> PlainDateSeconds(std::string_view value);

}  // namespace mapi
