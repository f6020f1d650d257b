// Texts of the main dialog's schedule line and progress display: the
// schedule as shown, the run's counters as texts, and a title shortened in
// its middle to fit its control.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "indexer/brindo_strings.h"
#include "indexer/ole_date.h"
#include "indexer/schedule.h"

namespace indexer {

inline constexpr brindo::IndexerText kNeverText{157};
inline constexpr brindo::IndexerText kAfterStartupFormat{161};
inline constexpr brindo::IndexerText kSearchingText{brindo::kStrSearching};
inline constexpr char kEllipsisText[] = " ... ";

// Kind 0 "Never.", kind 1 the minutes after start-up, others `next`
// formatted (empty when invalid).
std::string ScheduleText(const ScheduleRecord& schedule, const OleDate& next);

// What the progress display shows, read from the run state.
struct ProgressTexts {
  std::string title;      // "searching" when the run's title is empty
  std::string words;      // "" when 0
  std::string documents;  // "" when 0
  std::string checked;    // "" when 0
};
ProgressTexts MakeProgressTexts(const std::string& title, uint32_t documents, uint32_t words,
                                uint32_t checked = 0);

// `title` when measure(title) <= width; else the first c and the last c
// characters around " ... ", c starting at (width * length / measured) / 2
// and decreasing until the text fits or c reaches 0 (that text is then
// returned).
std::string ShortenTitle(const std::string& title, int width,
                         const std::function<int(const std::string&)>& measure);

}  // namespace indexer
