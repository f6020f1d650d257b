// Schedule and progress texts; the title shortened to its control's width.
#include "indexer/progress.h"

#include <gtest/gtest.h>

namespace indexer {
namespace {

TEST(Progress, ScheduleAndCounterTexts) {
  ScheduleRecord r;
  const OleDate next = OleDate::FromCivil({2026, 12, 16, 21, 0, 0, 0});
  r.words = {0};
  EXPECT_EQ(ScheduleText(r, next), "Never.");
  r.words = {1, 7};
  EXPECT_EQ(ScheduleText(r, next), "7 minutes after startup.");
  r.words = {3, 1, 1, 1, 1, 1, 1, 1, 21, 0};
  EXPECT_EQ(ScheduleText(r, next), "2026-12-16 21:00:00");
  EXPECT_EQ(ScheduleText(r, OleDate()), "");

  const ProgressTexts empty = MakeProgressTexts("", 0, 0);
  EXPECT_EQ(empty.title, "searching");
  EXPECT_EQ(empty.words, "");
  EXPECT_EQ(empty.documents, "");
  const ProgressTexts some = MakeProgressTexts("/a/b", 3, 120);
  EXPECT_EQ(some.title, "/a/b");
  EXPECT_EQ(some.words, "120");
  EXPECT_EQ(some.documents, "3");
}

TEST(Progress, TitleIsShortenedInTheMiddle) {
  // Every character is 1 unit wide.
  const auto measure = [](const std::string& s) { return static_cast<int>(s.size()); };
  static const struct {
    std::string title;
    int width;
    std::string expected;
  } kCases[] = {
      {"short", 10, "short"},
      {"abcdefghijklmnopqrst", 20, "abcdefghijklmnopqrst"},
      // c = (11 * 20 / 20) / 2 = 5 -> 15 wide, 4 -> 13, 3 -> 11 fits.
      {"abcdefghijklmnopqrst", 11, "abc ... rst"},
      // Never fits: the text made with c = 1 is shown.
      {"abcdefghijklmnopqrst", 4, "a ... t"},
      {"abcdefghijklmnopqrst", 0, " ... "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(ShortenTitle(c.title, c.width, measure), c.expected);
  }
}

}  // namespace
}  // namespace indexer
