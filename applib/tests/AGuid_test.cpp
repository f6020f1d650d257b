#include "applib/AGuid.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "platform/mfc/CException.h"

namespace {

TEST(AGuidTest, MissingIdentifierStaysMissingUntilCreated) {
  AGuid guid;
  EXPECT_FALSE(static_cast<bool>(guid));
  EXPECT_FALSE(ARegEdit("SOFTWARE\\Lumora\\Trovix", HKEY_LOCAL_MACHINE, 0)["GUID"].IsDefined());

  ASSERT_TRUE(guid.Create());
  const std::string text = CString(guid).str();
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}")))
      << text;
  EXPECT_TRUE(static_cast<bool>(AGuid()));
  EXPECT_EQ(text, CString(AGuid()).str());
  AGuid other;
  other.Create();
  EXPECT_NE(text, CString(other).str());
}

TEST(AGuidTest, EmptyValueThrows) {
  ARegEdit("SOFTWARE\\Lumora\\Trovix", HKEY_LOCAL_MACHINE, 1)["GUID"] = CString("");
  try {
    AGuid guid;
    FAIL() << "no exception";
  } catch (const CUserException& e) {
    EXPECT_EQ("AGuid couldn't open Registry key/value pair Specified, or value contains no data.",
              std::string(e.what()));
  }
}

}  // namespace
