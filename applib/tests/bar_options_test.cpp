#include "applib/bar_options.h"

#include <gtest/gtest.h>

#include "common/reg_helpers.h"

namespace {

const CString kBar = CString(kProductRoot) + "\\Zentabar";

TEST(BarOptionsTest, MissingValuesAreCreatedAsZeroAndOtherTypesReadZero) {
  EXPECT_EQ(DateSpec::AnyTime, DateSpec::GetDate());
  uint32_t stored = 7;
  ASSERT_TRUE(GetRegValue(kBar, "cbDateSpec", &stored));
  EXPECT_EQ(0u, stored);
  EXPECT_EQ(DateSpec::LastMonth, DateSpec::SetDate(DateSpec::LastMonth));
  EXPECT_EQ(DateSpec::LastMonth, DateSpec::GetDate());
  EXPECT_STREQ("Specify...", DateSpec::GetDateStr(DateSpec::Specify));

  ASSERT_TRUE(SetRegValue(kBar, "rSearchType", CString("1")));
  EXPECT_EQ(SearchType::Simple, SearchType::GetSearchType());
  EXPECT_EQ(SearchType::Advanced, SearchType::SetSearchType(SearchType::Advanced));
  EXPECT_EQ(SearchType::Advanced, SearchType::GetSearchType());
}

}  // namespace
