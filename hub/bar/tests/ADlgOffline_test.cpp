// Tests of the offline dialog: its Help opens the offline topic and ends it like OK.

#include "hub/bar/ADlgOffline.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/controls/help.h"
#include "platform/windows/window.h"

namespace {

TEST(ADlgOfflineTest, HelpOpensTheOfflineTopicAndEndsLikeOk) {
  struct Case {
    const char* name;
    bool tick;
    UINT press;
    bool help;
  } cases[] = {
      {"OK", false, IDOK, false},
      {"ticked, then OK", true, IDOK, false},
      {"Help", true, ADlgOffline::kHelp, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<lumora::HelpRequest> help;
    lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      EXPECT_EQ("Lumora Trovix ", d.title());
      if (c.tick) d.CheckDlgButton(ADlgOffline::kDontShow, 1);
      d.Click(c.press);
    });
    ADlgOffline dialog;
    EXPECT_EQ(IDOK, dialog.DoModal());
    EXPECT_EQ(c.tick ? 1 : 0, dialog.dont_show());
    EXPECT_EQ(c.help, dialog.help_shown());
    lumora::SetHelpRecorder(nullptr);
    ASSERT_EQ(c.help ? 1u : 0u, help.size());
    if (c.help) {
      EXPECT_EQ(static_cast<UINT>(HELP_KEY), help[0].command);
      EXPECT_EQ("Offline", help[0].keyword);
    }
  }
}

}  // namespace
