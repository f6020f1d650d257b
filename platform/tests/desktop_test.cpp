#include "platform/windows/desktop.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/testing/scoped_clock.h"
#include "platform/windows/desktop_state.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

namespace lumora {
namespace {

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

RECT Rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

RECT WorkArea() {
  RECT r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetDesktop(); }
  void TearDown() override {
    for (HWND h : made_) DestroyWindow(h);
    ResetDesktop();
  }
  HWND Make(const char* name, DWORD style = WS_VISIBLE, RECT r = {0, 0, 100, 100},
            WindowHandler handler = nullptr) {
    HWND h = handler ? CreateWindowWithHandler("Test", name, style, 0, 0, std::move(handler))
                     : CreateWindowEx(0, "Test", name, style, 0, 0, 0, 0, 0, 0);
    MoveWindow(h, r.left, r.top, r.right - r.left, r.bottom - r.top, FALSE);
    made_.push_back(h);
    return h;
  }
  std::vector<HWND> Mine() {
    std::vector<HWND> out;
    for (HWND h : ZOrder()) {
      if (std::find(made_.begin(), made_.end(), h) != made_.end()) out.push_back(h);
    }
    return out;
  }
  std::vector<HWND> made_;
};

TEST_F(DesktopTest, ZOrderKeepsTopmostLayerAboveAndWalksWithGetWindow) {
  HWND a = Make("a");
  HWND b = Make("b");
  HWND c = Make("c");
  EXPECT_EQ(Mine(), (std::vector<HWND>{c, b, a}));  // later windows on top

  // Topmost stays above every window raised to the top of the normal layer.
  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  ASSERT_TRUE(SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(Mine(), (std::vector<HWND>{a, b, c}));
  EXPECT_TRUE(IsTopmost(a));

  // Insert-after a window puts it directly behind that one.
  SetWindowPos(c, a, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), c);
  EXPECT_EQ(GetWindow(c, GW_HWNDPREV), a);
  SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(IsTopmost(a));
  SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), 0u);

  DestroyWindow(c);
  EXPECT_EQ(Mine(), (std::vector<HWND>{b, a}));
  EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), 0u);
}

TEST_F(DesktopTest, PositionChangingHandlerDecidesTheRectangle) {
  std::vector<std::string> seen;
  HWND h = Make("h", WS_VISIBLE, {0, 0, 100, 100}, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_WINDOWPOSCHANGING) {
      auto* pos = static_cast<WINDOWPOS*>(ParamToPointer(lp));
      seen.push_back("changing " + std::to_string(pos->x));
      pos->cy = 24;  // the handler keeps a fixed height
    } else if (m == WM_WINDOWPOSCHANGED) {
      seen.push_back("changed " + std::to_string(static_cast<WINDOWPOS*>(ParamToPointer(lp))->cy));
    } else if (m == WM_MOVE) {
      seen.push_back("move");
    }
    return DefWindowProc(w, m, wp, lp);
  });
  seen.clear();
  ASSERT_TRUE(SetWindowPos(h, 0, 50, 60, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_TRUE(Same(Rect(h), RECT{50, 60, 350, 84}));
  EXPECT_EQ(seen, (std::vector<std::string>{"changing 50", "move", "changed 24"}));

  // NOMOVE keeps the place whatever the arguments say; HIDEWINDOW hides.
  SetWindowPos(h, 0, 999, 999, 10, 10, SWP_NOMOVE | SWP_NOZORDER | SWP_HIDEWINDOW);
  EXPECT_TRUE(Same(Rect(h), RECT{50, 60, 60, 84}));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(SetWindowPos(0x0FFFFFu, 0, 0, 0, 1, 1, 0));
}

TEST_F(DesktopTest, ForegroundChangeActivatesAndDeactivates) {
  std::vector<std::string> seen;
  auto spy = [&](const char* name) {
    return [&seen, name](HWND w, UINT m, WPARAM wp, LPARAM lp) {
      if (m == WM_ACTIVATE) seen.push_back(std::string(name) + (LOWORD(wp) ? "+" : "-"));
      return DefWindowProc(w, m, wp, lp);
    };
  };
  HWND a = Make("a", WS_VISIBLE, {0, 0, 10, 10}, spy("a"));
  HWND b = Make("b", WS_VISIBLE, {0, 0, 10, 10}, spy("b"));
  HWND hidden = Make("hidden", 0);
  ASSERT_TRUE(SetForegroundWindow(a));
  ASSERT_TRUE(SetForegroundWindow(b));
  EXPECT_EQ(seen, (std::vector<std::string>{"a+", "a-", "b+"}));
  EXPECT_EQ(GetForegroundWindow(), b);
  EXPECT_FALSE(SetForegroundWindow(hidden));
  // Moving without SWP_NOACTIVATE activates too, and raises.
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(Mine().front(), a);
  EXPECT_EQ(GetLastActivePopup(a), a);
}

// An owned pop-up activated is its owner's last active pop-up while it is
// shown; hidden or gone, the owner answers for itself.
TEST_F(DesktopTest, LastActivePopupIsTheOwnedPopupActivatedLast) {
  int activations = 0;
  HWND owner = Make("owner");
  HWND other = Make("other");
  HWND popup = CreateWindowWithHandler("Popup", "popup", WS_POPUP | WS_VISIBLE, owner, 0,
                                       [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
                                         if (m == WM_ACTIVATE && LOWORD(wp) == WA_ACTIVE)
                                           ++activations;
                                         return DefWindowProc(w, m, wp, lp);
                                       });
  HWND child = CreateWindowEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, owner, 7);
  EXPECT_EQ(owner, GetLastActivePopup(owner));
  ASSERT_TRUE(SetForegroundWindow(child));  // a control is no pop-up
  EXPECT_EQ(owner, GetLastActivePopup(owner));
  ASSERT_TRUE(SetForegroundWindow(popup));
  EXPECT_EQ(owner, GetForegroundWindow());
  EXPECT_EQ(1, activations);
  ASSERT_TRUE(SetForegroundWindow(other));
  const struct {
    const char* what;
    int show;
    HWND expected;
  } cases[] = {{"shown", SW_SHOW, popup}, {"hidden", SW_HIDE, owner}, {"again", SW_SHOW, popup}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(popup, c.show);
    EXPECT_EQ(c.expected, GetLastActivePopup(owner));
  }
  DestroyWindow(popup);
  EXPECT_EQ(owner, GetLastActivePopup(owner));
  EXPECT_EQ(0u, GetLastActivePopup(0x0FFFFFu));
}

TEST_F(DesktopTest, ToolbarsTakeStripsOfTheWorkArea) {
  SetDesktopGeometry({0, 0, 800, 600}, {0, 0, 800, 570});  // a taskbar at the bottom
  UINT notices = 0;
  const UINT cb = RegisterWindowMessage("DesktopTestCallback");
  auto counter = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == cb && wp == ABN_POSCHANGED) ++notices;
    return DefWindowProc(w, m, wp, lp);
  };
  HWND first = Make("first", WS_VISIBLE, {0, 0, 10, 10}, counter);
  HWND second = Make("second", WS_VISIBLE, {0, 0, 10, 10}, counter);
  APPBARDATA d{sizeof(APPBARDATA), first, cb, ABE_TOP, {0, 0, 800, 24}, 0};
  ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &d));
  EXPECT_FALSE(SHAppBarMessage(ABM_NEW, &d));
  ASSERT_TRUE(SHAppBarMessage(ABM_SETPOS, &d));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 24, 800, 570}));

  // A second toolbar at the same edge is put below the first.
  APPBARDATA e{sizeof(APPBARDATA), second, cb, ABE_TOP, {0, 0, 800, 30}, 0};
  EXPECT_FALSE(SHAppBarMessage(ABM_QUERYPOS, &e));  // not registered
  ASSERT_TRUE(SHAppBarMessage(ABM_NEW, &e));
  ASSERT_TRUE(SHAppBarMessage(ABM_SETPOS, &e));
  EXPECT_TRUE(Same(e.rc, RECT{0, 24, 800, 54}));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 54, 800, 570}));
  EXPECT_EQ(notices, 1u);  // the first heard of the second

  ASSERT_TRUE(SHAppBarMessage(ABM_REMOVE, &d));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 54, 800, 570}));  // the second keeps its strip
  EXPECT_EQ(notices, 2u);
  DestroyWindow(second);
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 0, 800, 570}));
}

TEST_F(DesktopTest, OneAutoHideBarPerEdge) {
  HWND a = Make("a");
  HWND b = Make("b");
  APPBARDATA d{sizeof(APPBARDATA), a, 0, ABE_TOP, {0, 0, 1024, 24}, TRUE};
  ASSERT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &d));
  APPBARDATA e{sizeof(APPBARDATA), b, 0, ABE_TOP, {0, 0, 1024, 24}, TRUE};
  EXPECT_FALSE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &e));
  e.uEdge = ABE_BOTTOM;
  EXPECT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &e));
  d.lParam = 0;
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &d), a);
  // An auto-hide bar positions itself without taking a strip.
  EXPECT_TRUE(SHAppBarMessage(ABM_SETPOS, &d));
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 0, 1024, 768}));
  EXPECT_TRUE(SHAppBarMessage(ABM_SETAUTOHIDEBAR, &d));  // dropped
  EXPECT_EQ(SHAppBarMessage(ABM_GETAUTOHIDEBAR, &d), 0u);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &d), ABS_ALWAYSONTOP);
  SetTaskbarOnTop(false);
  EXPECT_EQ(SHAppBarMessage(ABM_GETSTATE, &d), 0u);
}

TEST_F(DesktopTest, DragMovesByCaptionOrSizesByBorder) {
  LRESULT hit = HTCAPTION;
  std::vector<std::string> seen;
  HWND h = Make("h", WS_VISIBLE, {100, 100, 300, 124}, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_NCHITTEST) return hit;
    if (m == WM_ENTERSIZEMOVE) seen.push_back("enter");
    if (m == WM_EXITSIZEMOVE) seen.push_back("exit");
    if (m == WM_WINDOWPOSCHANGING) seen.push_back("changing");
    return DefWindowProc(w, m, wp, lp);
  });
  ASSERT_TRUE(DragWindow(h, {{110, 110}, {120, 130}, {160, 90}}));
  EXPECT_TRUE(Same(Rect(h), RECT{150, 80, 350, 104}));
  EXPECT_EQ(seen, (std::vector<std::string>{"enter", "changing", "changing", "exit"}));
  POINT c{};
  GetCursorPos(&c);
  EXPECT_EQ(c.x, 160);

  hit = HTRIGHT;
  ASSERT_TRUE(DragWindow(h, {{349, 90}, {399, 0}}));
  EXPECT_TRUE(Same(Rect(h), RECT{150, 80, 400, 104}));

  hit = HTCLIENT;
  seen.clear();
  EXPECT_FALSE(DragWindow(h, {{200, 90}, {0, 0}}));
  EXPECT_TRUE(seen.empty());
}

TEST_F(DesktopTest, OneDesktopForTheUsersProcesses) {
  int up[2];
  int down[2];
  ASSERT_EQ(pipe(up), 0);
  ASSERT_EQ(pipe(down), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetDesktopGeometry({0, 0, 800, 600}, {0, 0, 800, 570});
    SetCursorPos(7, 9);
    HWND w = CreateWindowEx(0, "Peer", "", WS_VISIBLE, 0, 0, 10, 10, 0, 0);
    SetWindowPos(w, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    APPBARDATA d{sizeof(APPBARDATA), w, 0, ABE_TOP, {0, 0, 800, 30}, 0};
    const bool ok = SHAppBarMessage(ABM_NEW, &d) && SHAppBarMessage(ABM_SETPOS, &d);
    if (!ok || write(up[1], &w, sizeof w) != sizeof w) _exit(1);
    char c;
    _exit(read(down[0], &c, 1) == 1 ? 0 : 2);  // until the parent has looked
  }
  HWND theirs = 0;
  ASSERT_EQ(read(up[0], &theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  HWND mine = Make("mine");
  const std::vector<HWND> order = ZOrder();
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order.front(), theirs);  // their topmost window above mine
  EXPECT_TRUE(IsTopmost(theirs));
  EXPECT_NE(std::find(order.begin(), order.end(), mine), order.end());
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 30, 800, 570}));
  POINT c{};
  GetCursorPos(&c);
  EXPECT_EQ(c.x, 7);
  EXPECT_EQ(c.y, 9);

  ASSERT_EQ(write(down[1], "x", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {up[0], up[1], down[0], down[1]}) close(fd);
  // A process that is gone leaves neither windows nor a strip behind.
  const std::vector<HWND> after = ZOrder();
  EXPECT_EQ(std::find(after.begin(), after.end(), theirs), after.end());
  EXPECT_TRUE(Same(WorkArea(), RECT{0, 0, 800, 570}));
}

TEST(DesktopStateTest, BlockRoundTripsAndBadBlocksReadAsNothing) {
  using internal::DesktopState;
  DesktopState s;
  s.screen = RECT{-10, 0, 1280, 1024};
  s.cursor = POINT{-3, 4};
  s.foreground = 0x10001;
  s.taskbar_on_top = false;
  for (HWND h = 0x10000; h < 0x10010; ++h) s.zorder.push_back({h, 42, h < 0x10002});
  s.bars.push_back({0x10003, 42, 0xC001, ABE_BOTTOM, true, {0, 994, 1280, 1024}});
  s.auto_hide[ABE_TOP] = {0x10004, 43, 0xC002};
  const std::string bytes = internal::EncodeDesktop(s, 1 << 16);

  DesktopState back;
  ASSERT_TRUE(internal::DecodeDesktop(bytes.data(), bytes.data() + bytes.size(), &back));
  EXPECT_EQ(internal::EncodeDesktop(back, 1 << 16), bytes);
  EXPECT_EQ(back.cursor.x, -3);
  EXPECT_EQ(back.zorder.size(), 16u);
  EXPECT_TRUE(back.zorder[1].topmost);
  EXPECT_EQ(back.auto_hide[ABE_TOP].callback, 0xC002u);

  // Every cut is refused, as are a zeroed block and a wrong magic.
  for (size_t n = 0; n < bytes.size(); ++n) {
    DesktopState cut;
    cut.cursor = POINT{1, 1};
    EXPECT_FALSE(internal::DecodeDesktop(bytes.data(), bytes.data() + n, &cut)) << n;
    EXPECT_EQ(cut.cursor.x, 1);
  }
  const std::string zeros(64, '\0');
  EXPECT_FALSE(internal::DecodeDesktop(zeros.data(), zeros.data() + zeros.size(), &back));
  // A count past the block's end is refused before anything is sized by it.
  std::string huge = bytes;
  huge[56] = '\xFF';  // the high byte of z_count, after 53 bytes of header
  EXPECT_FALSE(internal::DecodeDesktop(huge.data(), huge.data() + huge.size(), &back));

  // Too small a block keeps the top of the z-order and all else.
  const std::string small = internal::EncodeDesktop(s, bytes.size() - 9 * 10);
  ASSERT_TRUE(internal::DecodeDesktop(small.data(), small.data() + small.size(), &back));
  EXPECT_EQ(back.zorder.size(), 6u);
  EXPECT_EQ(back.zorder.front().hwnd, 0x10000u);
  EXPECT_EQ(back.bars.size(), 1u);
}

TEST(SteppingClockTest, SleepsAdvanceTheClock) {
  SteppingClock clock(5000);
  lumora::testing::ScopedClock scoped_clock(&clock);
  GetClock()->SleepMs(150);
  EXPECT_EQ(GetClock()->NowMs(), 5150u);
  clock.Advance(50);
  EXPECT_EQ(GetClock()->NowMs(), 5200u);
}

}  // namespace
}  // namespace lumora
