#include "hub/bar/CDlgZentaBar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/CZentaHubApp.h"
#include "hub/bar/run_request.h"
#include "hub/commands/CPCPlugIn.h"
#include "platform/clock.h"
#include "platform/controls.h"
#include "platform/desktop.h"
#include "platform/help.h"
#include "platform/message.h"
#include "platform/message_param.h"
#include "platform/testing/test_root.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

// A command object that counts its runs.
class CountingPlugIn : public CPCPlugIn {
 public:
  bool Go(HWND window) override {
    ++runs;
    return CPCPlugIn::Go(window);
  }
  int runs = 0;
};

// A browser frame as the identification knows it.
HWND MakeBrowser() {
  HWND frame = lumora::CreateWindowWithHandler("IEFrame", "Page - Microsoft Internet Explorer",
                                               WS_VISIBLE, 0, 0, nullptr);
  MoveWindow(frame, 100, 100, 600, 400, FALSE);
  return frame;
}

class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::SetClock(&clock_);
    for (int slot : {0, 2, 3, 4, 5, 6}) ZentaHubApp().SetPlugIn(slot, &plug_ins_[slot]);
    bar_.SetScopeTreeSource([this] { return &tree_; });
  }
  void TearDown() override {
    for (int slot = 0; slot < 8; ++slot) ZentaHubApp().SetPlugIn(slot, nullptr);
    lumora::SetMenuDriver(nullptr);
    lumora::SetHelpRecorder(nullptr);
    lumora::SetClock(nullptr);
  }
  void Create() { ASSERT_TRUE(bar_.Create()); }
  RECT Rect(UINT id) {
    RECT r{}, p{};
    GetWindowRect(bar_.Control(id), &r);
    GetWindowRect(bar_.GetSafeHwnd(), &p);
    return RECT{r.left - p.left, r.top - p.top, r.right - p.left, r.bottom - p.top};
  }

  lumora::ManualClock clock_;
  CountingPlugIn plug_ins_[8];
  AFolderTree tree_;
  CDlgZentaBar bar_{&tivhook::IdentifyBrowserWindow};
};

TEST_F(BarTest, FirstRowFollowsTheWidthAndTheQueryKeepsAtLeast140) {
  Create();
  ASSERT_TRUE(bar_.set_up());
  for (int width : {900, 300}) {
    SCOPED_TRACE(width);
    RECT w{};
    GetWindowRect(bar_.GetSafeHwnd(), &w);
    MoveWindow(bar_.GetSafeHwnd(), w.left, w.top, width, w.bottom - w.top, FALSE);
    SendMessage(bar_.GetSafeHwnd(), WM_SIZE, SIZE_RESTORED, 0);
    const RECT menu = Rect(CDlgZentaBar::kMenuButton);
    const RECT home = Rect(CDlgZentaBar::kHomeButton);
    const RECT query = Rect(CDlgZentaBar::kQueryCombo);
    const RECT search = Rect(CDlgZentaBar::kSearchButton);
    const RECT refine = Rect(CDlgZentaBar::kRefineButton);
    const RECT minimize = Rect(CDlgZentaBar::kMinimizeButton);
    EXPECT_EQ(1, menu.left);
    EXPECT_EQ(1, menu.top);
    EXPECT_EQ(menu.right + 3, home.left);
    EXPECT_EQ(5, home.top);
    EXPECT_EQ(query.right + 2, search.left);
    EXPECT_EQ(search.right + 3, refine.left);
    EXPECT_EQ(13, minimize.right - minimize.left);
    EXPECT_EQ(2, minimize.top);
    const int cool = bar_.cool_bar() ? bar_.cool_bar()->GetBarSize().cx : 0;
    EXPECT_EQ(refine.right + 3 + cool + 2, minimize.left);
    const int query_width = query.right - query.left;
    if (width == 900) {
      // The stretched query fills what the row leaves, so the minimise
      // button ends up 19 pixels before the right edge.
      EXPECT_EQ(width - 19, minimize.left);
      EXPECT_GT(query_width, 140);
    } else {
      EXPECT_EQ(140, query_width);
    }
  }
}

}  // namespace
