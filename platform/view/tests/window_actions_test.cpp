// A person's actions on a window page: a system menu item reaches its
// window as WM_SYSCOMMAND, a click made with Ctrl held is seen held by
// the handlers it reaches, and a tick on a check list's line flips the
// line and tells the list's parent; the page shows the system menu's
// items and a check list's lines as check boxes.
#include "platform/view/window_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/menu.h"
#include "platform/testing/test_root.h"
#include "platform/view/window_pages.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace lumora::view {
namespace {

constexpr UINT kButton = 1008;

class WindowActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = CreateWindowWithHandler("#32770", "Main", WS_VISIBLE, 0, 0,
                                   [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                     if (m == WM_SYSCOMMAND) system_ = static_cast<UINT>(w);
                                     if (m == WM_COMMAND) command_ = static_cast<UINT>(w);
                                     if (m == WM_COMMAND && LOWORD(w) == kButton) {
                                       ctrl_ = GetKeyState(VK_CONTROL) < 0 ? 1 : 0;
                                     }
                                     return DefWindowProc(h, m, w, l);
                                   });
    button_ = CreateWindowEx(0, "Button", "&Advanced...", WS_VISIBLE, 0, 0, 10, 10, top_, kButton);
    Menu* menu = GetSystemMenu(top_, FALSE);
    menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
    menu->AppendMenu(MF_STRING, 16, "&About Main");
    menu->AppendMenu(MF_STRING | MF_GRAYED, 17, "Grey");
  }
  void TearDown() override { DestroyWindow(top_); }

  // Runs this thread's messages until `done`.
  bool PumpUntil(const std::function<bool()>& done) {
    return testing::Eventually([&] {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      return done();
    });
  }

  HWND top_ = 0;
  HWND button_ = 0;
  std::atomic<UINT> system_{0};
  std::atomic<UINT> command_{0};  // the last WM_COMMAND's wParam
  std::atomic<int> ctrl_{-1};
};

TEST_F(WindowActionsTest, SystemMenuItemsAreShownAndChosen) {
  const std::string page = RenderWindow(top_, "tok").value_or("");
  EXPECT_NE(page.find("System menu"), std::string::npos);
  EXPECT_NE(page.find("<u>A</u>bout Main"), std::string::npos);
  struct Case {
    HWND target;
    std::string item;
    bool done;
  };
  const Case cases[] = {{top_, "17", false},
                        {top_, "99", false},
                        {button_, "16", false},
                        {top_, "x", false},
                        {top_, "16", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    std::string error;
    EXPECT_EQ(PerformAction("system", c.target, {{"i", c.item}}, &error), c.done) << error;
  }
  EXPECT_TRUE(PumpUntil([&] { return system_ == 16; }));
}

TEST_F(WindowActionsTest, ClickCarriesCtrlToTheHandlers) {
  const struct {
    std::map<std::string, std::string> fields;
    int ctrl;
  } cases[] = {{{}, 0}, {{{"k", "ctrl"}}, 1}, {{{"k", "shift"}}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ctrl);
    ctrl_ = -1;
    std::string error;
    ASSERT_TRUE(PerformAction("click", button_, c.fields, &error)) << error;
    EXPECT_TRUE(PumpUntil([&] { return ctrl_ != -1; }));
    EXPECT_EQ(ctrl_, c.ctrl);
  }
  // Let go once the handlers have run.
  EXPECT_TRUE(testing::Eventually([] { return GetKeyState(VK_CONTROL) >= 0; }));
}

// What a list is, not what its lines hold now, decides whether its lines
// are check boxes: a check list box with no line checked shows them all
// the same, as plain boxes named by the lines; a list view's show the
// folder state's word too; a plain list shows none and takes no tick.
TEST_F(WindowActionsTest, CheckListLinesAreCheckBoxesAndATickReachesTheList) {
  constexpr UINT kList = 1049;
  const std::string box =
      "<input type=\"checkbox\" class=\"mark\" id=\"c[0-9]+_1\" data-send data-do=\"[^\"]*\" ";
  const struct Case {
    const char* class_name;
    std::vector<INT> checks;  // of the lines "alpha" and "beta"
    std::string beta;         // how line "beta" shows (a regex)
    bool words;               // the page shows state words
    bool ticked;              // a tick on "beta" is taken
    INT after;                // then the check of "beta"
  } cases[] = {
      {kCheckListClass,
       {0, 0},
       box + "data-check=\"0\"><label class=\"item\" for=\"c[0-9]+_1\">beta</label><noscript>",
       false,
       true,
       1},
      {kCheckListClass,
       {1, 2},
       box + "data-check=\"2\" checked data-mixed><label[^>]*>beta<",
       false,
       true,
       0},
      {"SysListView32",
       {1, 2},
       box + "data-check=\"2\"><label[^>]*>beta</label> <span class=\"state\">excluded<",
       true,
       true,
       0},
      {"ListBox", {0, 1}, "<option value=\"1\">beta</option>", false, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.class_name + std::string(" ") + std::to_string(c.checks[1]));
    const HWND list = CreateWindowEx(0, c.class_name, "", WS_VISIBLE, 0, 0, 0, 0, top_, kList);
    ASSERT_NE(list, 0u);
    for (size_t i = 0; i < c.checks.size(); ++i) {
      AddListItem(list, i == 0 ? "alpha" : "beta");
      SetItemCheck(list, static_cast<INT>(i), c.checks[i]);
    }
    const std::string page = RenderWindow(top_, "tok").value_or("");
    EXPECT_TRUE(std::regex_search(page, std::regex(c.beta))) << page;
    EXPECT_EQ(page.find("class=\"state\"") != std::string::npos, c.words) << page;
    EXPECT_EQ(page.find("type=\"checkbox\" class=\"mark\"") != std::string::npos, c.ticked) << page;

    command_ = 0;
    std::string error;
    EXPECT_EQ(PerformAction("check", list, {{"i", "1"}}, &error), c.ticked) << error;
    if (c.ticked) {
      EXPECT_TRUE(PumpUntil([&] { return command_ == MAKEWPARAM(kList, CLBN_CHKCHANGE); }));
    }
    EXPECT_EQ(GetItemCheck(list, 1), c.after);
    DestroyWindow(list);
  }
}

}  // namespace
}  // namespace lumora::view
