// A person's actions on a window page: a system menu item reaches its
// window as WM_SYSCOMMAND, and a click made with Ctrl held is seen held by
// the handlers it reaches; the page shows the system menu's items.
#include "platform/view/window_actions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>

#include "platform/keyboard.h"
#include "platform/menu.h"
#include "platform/message.h"
#include "platform/testing/test_root.h"
#include "platform/view/window_pages.h"
#include "platform/window.h"

namespace lumora::view {
namespace {

constexpr UINT kButton = 1008;

class WindowActionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    top_ = CreateWindowWithHandler("#32770", "Main", WS_VISIBLE, 0, 0,
                                   [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                     if (m == WM_SYSCOMMAND) system_ = static_cast<UINT>(w);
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

}  // namespace
}  // namespace lumora::view
