#include "toolbar/settings/AZBPropertyPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/controls/help.h"
#include "platform/controls/property_sheet.h"
#include "platform/kernel/shared_library.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

void RunPage(const std::function<void(lumora::PropertySheetModel&, AZBPropertyPage&)>& act) {
  AZBPropertyPage page;
  lumora::PropertySheetModel sheet("Options");
  sheet.AddPage(&page);
  lumora::ScopedModalDriver driver([&](lumora::DialogModel&) { act(sheet, page); });
  sheet.DoModal();
}

void Store(std::vector<int> v) {
  gZBConfigInfoData.SetAllConfigData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
}

TEST(AZBPropertyPageTest, LocationAndSummaryChoicesEnableTheirGroups) {
  Store({0, 0, 0, 0, 0, 5, 20, 0, 0, 0});
  const struct {
    UINT radio;
    bool desktop;
    bool browser;
  } locations[] = {
      {1013, true, false}, {1010, false, true}, {1011, true, true}, {1012, false, false}};
  RunPage([&](lumora::PropertySheetModel&, AZBPropertyPage& page) {
    EXPECT_TRUE(page.IsControlEnabled(1021));  // opened with sentences
    EXPECT_FALSE(page.IsControlEnabled(1020));
    for (const auto& c : locations) {
      SCOPED_TRACE(c.radio);
      page.Click(c.radio);
      for (UINT id : {1003, 1006, 1008, 1007}) EXPECT_EQ(page.IsControlEnabled(id), c.desktop);
      for (UINT id : {1004, 1017, 1016}) EXPECT_EQ(page.IsControlEnabled(id), c.browser);
    }
    page.Click(1018);
    for (UINT id : {1020, 1024, 1023}) EXPECT_TRUE(page.IsControlEnabled(id));
    for (UINT id : {1021, 1022}) EXPECT_FALSE(page.IsControlEnabled(id));
    page.Click(1019);
    EXPECT_TRUE(page.IsControlEnabled(1021));
    EXPECT_FALSE(page.IsControlEnabled(1024));
    EXPECT_EQ(page.Range(1024).max, 100);
  });
}

TEST(AZBPropertyPageTest, InvalidCountsBecomeDefaultsAndOkWritesAllTen) {
  const struct {
    UINT radio;
    UINT edit;
    const char* text;
    int sentences;
    int percent;
  } cases[] = {
      {1019, 1021, "0", 5, 30},
      {1019, 1021, "abc", 5, 30},
      {1019, 1021, "12", 12, 30},
      {1018, 1020, "150", 8, 20},
      {1018, 1020, "0", 8, 20},
      {1018, 1020, "100", 8, 100},
      // The percentage takes 3 characters of what a person types.
      {1018, 1020, "1000", 8, 100},
      {1018, 1020, "12345", 8, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Store({2, 1, 1, 0, 0, 8, 30, 1, 0, 1});
    RunPage([&](lumora::PropertySheetModel& sheet, AZBPropertyPage& page) {
      page.Click(c.radio);
      page.TypeAndLeave(c.edit, c.text);
      sheet.PressOK();
    });
    AZBConfigInfoData read(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    read.Reload();
    EXPECT_EQ(read.GetSentences(), c.sentences);
    EXPECT_EQ(read.GetPercent(), c.percent);
    EXPECT_EQ(read.GetLocation(), 2);
    EXPECT_EQ(read.GetStartZentaBar(), 1);
  }
}

TEST(AZBPropertyPageTest, CancelWritesNothing) {
  Store({1, 0, 0, 0, 0, 5, 20, 0, 0, 1});
  RunPage([&](lumora::PropertySheetModel& sheet, AZBPropertyPage& page) {
    page.Click(1012);
    page.CheckDlgButton(1028, 0);
    sheet.PressCancel();
  });
  AZBConfigInfoData read(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  read.Reload();
  EXPECT_EQ(read.GetLocation(), 1);
  EXPECT_EQ(read.GetStartZentaBar(), 1);
}

TEST(AZBPropertyPageTest, F1OverStartCheckGivesItsTopic) {
  std::vector<lumora::HelpRequest> seen;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { seen.push_back(r); });
  RunPage([](lumora::PropertySheetModel&, AZBPropertyPage& page) {
    page.PressF1(1028);
    page.PressF1(1001);
  });
  lumora::SetHelpRecorder(nullptr);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].topic, 2525u);
  EXPECT_EQ(seen[1].topic, 2501u);
}

TEST(AZBPropertyPageTest, PluginEntryHandsOverTheTrovixTab) {
  auto lib = lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/libTIV_ZB.so");
  ASSERT_TRUE(lib.has_value());
  auto init = lib->Function<InitPropertyPageProc>("InitPropertyPage");
  ASSERT_NE(init, nullptr);
  lumora::PropertyPageList list;
  EXPECT_EQ(init(&list), 1);
  auto pages = list.TakeAll();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_STREQ(pages[0]->ClassName(), "AZBPropertyPage");
  EXPECT_EQ(pages[0]->title(), "Trovix");
  EXPECT_EQ(pages[0]->template_id(), 129u);
  pages.clear();  // before the library goes
}

}  // namespace
