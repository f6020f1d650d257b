// Times of day as the user's locale writes them (LC_TIME of the
// environment), in its short form: its time format without the seconds.
#pragma once

#include <optional>
#include <string>

#include "platform/export.h"

namespace lumora {

struct TimeOfDay {
  int hour = 0;  // 0..23
  int minute = 0;
};

PLATFORM_EXPORT std::string FormatShortTime(TimeOfDay time);
// The whole text (blanks around it allowed) read in the short form or the
// locale's full time form; nullopt when neither reads it.
PLATFORM_EXPORT std::optional<TimeOfDay> ParseShortTime(const std::string& text);

}  // namespace lumora
