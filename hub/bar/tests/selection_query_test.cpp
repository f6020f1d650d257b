// Tests of the query made from copied text.

#include "hub/bar/selection_query.h"

#include <gtest/gtest.h>

namespace {

TEST(SelectionQueryTest, CopiedTextBecomesOneQuotedLine) {
  const struct {
    const char* selected;  // UTF-8, as on the clipboard
    const char* query;     // Windows-1252
  } kCases[] = {
      {"caf\xC3\xA9\r\n  au\tlait", "\"caf\xE9 au lait\""},
      {"  lumora  ", "\"lumora\""},
      {"a\x7F\x01z", "\"a z\""},
      {"\xE2\x82\xAC 5", "\"\x80 5\""},  // the euro sign is in the code page
      {"\xE4\xB8\xAD"
       "x",
       "\"x\""},                                 // a character it lacks is a blank, trimmed
      {"\xC3\xBF\xC2\xA0ok", "\"\xFF\xA0ok\""},  // letters and no-break space stay
      {"", ""},
      {" \r\n\t ", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.selected);
    EXPECT_EQ(c.query, SelectionQuery(c.selected).str());
  }
}

}  // namespace
