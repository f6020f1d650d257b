// Schedule and progress texts.
#include "indexer/progress.h"

#include <algorithm>
#include <cstdio>

namespace indexer {

std::string ScheduleText(const ScheduleRecord& schedule, const OleDate& next) {
  switch (schedule.kind()) {
    case kScheduleNever:
      return std::string(kNeverText);
    case kScheduleAtStart: {
      char text[64];
      std::snprintf(text, sizeof text, kAfterStartupFormat, static_cast<int>(schedule.words[1]));
      return text;
    }
    default:
      return next.Format();
  }
}

ProgressTexts MakeProgressTexts(const std::string& title, uint32_t documents, uint32_t words,
                                uint32_t checked) {
  auto count = [](uint32_t n) { return n == 0 ? std::string() : std::to_string(n); };
  ProgressTexts t;
  t.title = title.empty() ? std::string(kSearchingText) : title;
  t.words = count(words);
  t.documents = count(documents);
  t.checked = count(checked);
  return t;
}

std::string ShortenTitle(const std::string& title, int width,
                         const std::function<int(const std::string&)>& measure) {
  const int full = measure(title);
  if (full <= width || full <= 0) return title;
  const int64_t length = static_cast<int64_t>(title.size());
  int64_t c = std::max<int64_t>(0, int64_t{width} * length / full / 2);
  c = std::min(c, length);
  std::string text;
  do {
    const size_t n = static_cast<size_t>(c);
    text = title.substr(0, n) + kEllipsisText + title.substr(title.size() - n);
    --c;
  } while (measure(text) > width && c > 0);
  return text;
}

}  // namespace indexer
