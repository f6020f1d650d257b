// The date texts of the bar's date choice (the list of control 1035, in
// DateSpec order): the start and end of the range handed to a search.
//
// Computed starts are calendar dates in local time, written "%d/%b/%Y" with
// English month names whatever the locale (05/Mar/1998):
//   days back (choices 1-4): the date n days before today, counted on the
//     calendar so that a daylight-saving change does not shift it;
//   months back (5-7): the same day of the month, the month lowered by n
//     (the year by one when it drops below January); a day the earlier month
//     lacks runs on into the next month (31 March less one month is 3 March
//     in a common year), and 29 February stays;
//   a year back (8): the same day and month a year earlier, or the current
//     moment itself in 1970.
// "Any time" gives two empty texts, "Specify..." the two typed texts.
#pragma once

#include <cstdint>

#include "applib/bar_options.h"
#include "platform/mfc/CString.h"

struct QueryDates {
  CString start;
  CString end;
};

// `now`: seconds since 1970 (the caller's current time).
QueryDates DateChoiceTexts(DateSpec::DATESPECS choice, int64_t now, const CString& typed_start,
                           const CString& typed_end);
