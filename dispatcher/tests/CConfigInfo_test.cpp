#include "dispatcher/CConfigInfo.h"

#include <gtest/gtest.h>

#include "common/reg_helpers.h"
#include "dispatcher/tests/dispatcher_fixture.h"

namespace {

using namespace dispatcher_test;

// With no Dispatcher key at all every setting takes its default; a binary
// value shorter than its record counts as missing.
TEST(CConfigInfo, MissingValuesTakeTheDefaults) {
  InstallSettings(MakeTemplate({}));
  SetRegValue(kDispatcherKey, "ResultFormat", reinterpret_cast<const unsigned char*>("cc"), 2);
  const unsigned char short_targets[11] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  SetRegValue(kDispatcherKey, "TargetWindow", short_targets, 11);
  Config().Load();
  CConfigInfo& c = Config();
  EXPECT_EQ(c.Port(), 7654);
  EXPECT_STREQ(c.ResultFormat(0), "d");
  EXPECT_STREQ(c.ResultFormat(1), "d");
  EXPECT_STREQ(c.ResultFormat(2), "c");
  EXPECT_STREQ(c.TargetAttribute(0), "TARGET=\"_top\"");
  EXPECT_STREQ(c.TargetAttribute(1), "TARGET=\"_tivTarget\"");
  EXPECT_STREQ(c.TargetAttribute(2), "TARGET=\"_top\"");
  EXPECT_TRUE(c.HitHighlight());
  EXPECT_STREQ(c.BackgroundColour(), "#ffff00");
  EXPECT_STREQ(c.ForegroundColour(), "#000000");
  EXPECT_EQ(c.NumResults(), 10u);
  EXPECT_EQ(c.MaxResults(), 200u);
  EXPECT_TRUE(c.ExpandQueries());
  EXPECT_EQ(c.RequestHeadTimeout(), 5000u);
}

TEST(CConfigInfo, TargetWindowRecordSetsEachKind) {
  InstallSettings(MakeTemplate({}));
  const unsigned char targets[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  SetRegValue(kDispatcherKey, "TargetWindow", targets, 12);
  Config().Load();
  EXPECT_STREQ(Config().TargetAttribute(0), "TARGET=\"_tivTarget\"");
  EXPECT_STREQ(Config().TargetAttribute(1), "TARGET=\"_top\"");
  EXPECT_STREQ(Config().TargetAttribute(2), "TARGET=\"_tivTarget\"");
}

// Only the process that holds the run mutex writes settings back.
TEST(CConfigInfo, SaveWritesOnlyForTheRunMutexHolder) {
  InstallSettings(MakeTemplate({}));
  Config().SetResultFormat(0, 'C');
  const char* names[] = {"UseProxy", "ManualProxy", "NumResults", "ResultFormat", "Port"};
  EXPECT_EQ(Config().Save(true, false), 0);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    uint32_t v = 0;
    unsigned char bytes[16];
    uint32_t size = 0;
    EXPECT_FALSE(GetRegValue(kDispatcherKey, name, &v) ||
                 GetRegValue(kDispatcherKey, name, bytes, sizeof bytes, &size));
  }
  EXPECT_EQ(Config().Save(true, true), 1);
  unsigned char formats[3];
  uint32_t size = 0;
  ASSERT_TRUE(GetRegValue(kDispatcherKey, "ResultFormat", formats, sizeof formats, &size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(formats), size), "cdc");
  uint32_t per = 0;
  EXPECT_TRUE(GetRegValue(kDispatcherKey, "NumResults", &per));
  EXPECT_EQ(per, 10u);
}

}  // namespace
