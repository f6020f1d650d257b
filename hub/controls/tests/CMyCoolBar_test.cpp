// Tests of the bar's band: its size from its bitmap, its windows and styles,
// and the remember button.

#include "hub/controls/CMyCoolBar.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

// Resources whose bitmap 129 holds six w x h images.
KitResources SixImages(LONG w, LONG h) {
  KitResources r;
  r.Set(RT_BITMAP, 129, MakePackedDib(w * 6, h, 4));
  return r;
}

struct Parent {
  Parent() {
    hwnd = lumora::CreateWindowWithHandler("KitDialog", "bar", 0, 0, 0, nullptr);
    MoveWindow(hwnd, 0, 0, 640, 48, FALSE);
  }
  ~Parent() { DestroyWindow(hwnd); }
  HWND hwnd;
};

TEST(CMyCoolBar, SizeFollowsTheImagesOfBitmap129) {
  struct Case {
    LONG w, h;
  };
  for (const Case c : {Case{16, 16}, Case{24, 20}, Case{10, 8}, Case{1, 1}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Parent parent;
    const KitResources res = SixImages(c.w, c.h);
    CMyCoolBar bar(res);
    ASSERT_TRUE(bar.Create(parent.hwnd, WS_CHILD | WS_VISIBLE));
    const LONG width = (c.w + 9) * 6, height = c.h + 12;
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE).cx, width);
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE).cy, height);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cx, 32767);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, TRUE).cy, height);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE).cx, width);
    EXPECT_EQ(bar.CalcFixedLayout(TRUE, FALSE).cy, 32767);

    CCoolToolBar& tb = bar.GetToolBar();
    EXPECT_EQ(tb.button_size().cx, c.w + 7);
    EXPECT_EQ(tb.button_size().cy, c.h + 6);
    EXPECT_EQ(tb.image_size().cx, c.w);
    EXPECT_EQ(tb.commands(), (std::vector<UINT>{32786, 32787, 32788, 32789, 32790, 0, 57669}));
    EXPECT_TRUE(tb.style() & TBSTYLE_FLAT);

    ASSERT_EQ(bar.GetReBarCtrl().GetBandCount(), 1);
    const REBARBANDINFO& band = bar.GetReBarCtrl().band(0);
    EXPECT_EQ(band.fStyle, RBBS_FIXEDSIZE | RBBS_FIXEDBMP);
    EXPECT_EQ(band.hwndChild, tb.GetSafeHwnd());
    EXPECT_EQ(band.cyMinChild, c.h + 12);
    EXPECT_EQ(band.cxMinChild, 6 * (c.w + 7) + kSeparatorWidth);
    EXPECT_EQ(band.cx, band.cxMinChild);
    EXPECT_EQ(band.clrFore, GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(band.clrBack, GetSysColor(COLOR_3DFACE));
  }
}

TEST(CMyCoolBar, WindowsAndStylesOfBarAndToolBar) {
  Parent parent;
  CMyCoolBar bar;
  ASSERT_TRUE(bar.Create(parent.hwnd, WS_CHILD | WS_VISIBLE, CBRS_BORDER_ANY | 0x1));
  EXPECT_EQ(bar.GetBarStyle(), CBRS_BORDER_TOP | 0x1u);
  const auto rebar = lumora::DescribeWindow(bar.GetSafeHwnd());
  ASSERT_TRUE(rebar);
  EXPECT_EQ(rebar->class_name, "ReBarWindow32");
  EXPECT_EQ(rebar->parent, parent.hwnd);
  EXPECT_EQ(rebar->style | (rebar->visible ? WS_VISIBLE : 0),
            WS_CHILD | WS_VISIBLE | CCS_NODIVIDER | CCS_NOPARENTALIGN);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(bar.GetSafeHwnd(), GWL_EXSTYLE)), WS_EX_TOOLWINDOW);
  const auto tb = lumora::DescribeWindow(bar.GetToolBar().GetSafeHwnd());
  ASSERT_TRUE(tb);
  EXPECT_EQ(tb->style | (tb->visible ? WS_VISIBLE : 0), 0x56000014u);
  EXPECT_EQ(tb->id, AFX_IDW_TOOLBAR);
  EXPECT_EQ(tb->parent, bar.GetSafeHwnd());
  // Idle updates of the visible tool bar go to the rebar's parent.
  EXPECT_EQ(bar.GetToolBar().GetUpdateTarget(), parent.hwnd);
  ShowWindow(bar.GetToolBar().GetSafeHwnd(), SW_HIDE);
  EXPECT_EQ(bar.GetToolBar().GetUpdateTarget(), 0u);

  CMyCoolBar other_id;
  ASSERT_TRUE(other_id.Create(parent.hwnd, WS_CHILD, CBRS_BORDER_ANY, 100));
  EXPECT_EQ(other_id.GetBarStyle(), 0u);
}

TEST(CMyCoolBar, WithoutItsBitmapTheBarIsNotMade) {
  Parent parent;
  const KitResources none;
  CMyCoolBar bar(none);
  EXPECT_FALSE(bar.Create(parent.hwnd, WS_CHILD));
  EXPECT_EQ(bar.GetSafeHwnd(), 0u);
  EXPECT_TRUE(lumora::ListWindows(parent.hwnd).empty());
}

TEST(CMyCoolBar, HidingTheRememberButtonNarrowsTheBarOnlyWhenTheBandTakesIt) {
  Parent parent;
  const KitResources res = SixImages(20, 18);
  CMyCoolBar bar(res);
  ASSERT_TRUE(bar.Create(parent.hwnd, WS_CHILD | WS_VISIBLE));
  const LONG full = (20 + 9) * 6;
  const LONG band_full = bar.GetReBarCtrl().band(0).cx;

  struct Step {
    BOOL show;
    bool drop_band;  // the band update fails
    BOOL result;
    LONG width;
    bool shown;
  };
  const Step steps[] = {
      {TRUE, false, TRUE, full, true},         // no change
      {FALSE, false, TRUE, full - 26, false},  // narrows by w + 6
      {FALSE, false, TRUE, full - 26, false},  // no change
      {TRUE, false, TRUE, full, true},         // back
      {FALSE, true, FALSE, full, true},        // the band is gone: nothing moves
      {TRUE, true, TRUE, full, true},          // already shown
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    if (s.drop_band && bar.GetReBarCtrl().GetBandCount() > 0) bar.GetReBarCtrl().DeleteBand(0);
    EXPECT_EQ(bar.ShowRememberButton(s.show), s.result);
    EXPECT_EQ(bar.CalcFixedLayout(FALSE, TRUE).cx, s.width);
    EXPECT_EQ(bar.IsRememberButtonShown() != FALSE, s.shown);
    EXPECT_EQ(bar.GetToolBar().IsButtonHidden(32790), !s.shown);
    if (!s.drop_band) {
      EXPECT_EQ(bar.GetReBarCtrl().band(0).cx, band_full - (s.shown ? 0 : 20 + 7));
    }
  }
}

TEST(CMyCoolBar, AHeightChangeMakesTheParentLayOutAgain) {
  Parent parent;
  CMyCoolBar bar;
  ASSERT_TRUE(bar.Create(parent.hwnd, WS_CHILD | WS_VISIBLE));
  NMHDR header{bar.GetSafeHwnd(), AFX_IDW_TOOLBAR, RBN_HEIGHTCHANGE};
  lumora::ScopedParam param(&header);
  SendMessage(bar.GetSafeHwnd(), OCM_NOTIFY, AFX_IDW_TOOLBAR, param.param());
  MSG msg{};
  ASSERT_TRUE(PeekMessage(&msg, parent.hwnd, WM_SIZE, WM_SIZE, PM_REMOVE));
  EXPECT_EQ(msg.lParam, MAKELPARAM(640, 48));
}

// The tool bar's buttons are push buttons by command; a click on one
// reaches the frame (the rebar's parent) once as its command, unless the
// button is disabled; a hidden button is not shown and the rest close up.
TEST(CMyCoolBar, ToolBarButtonsAreButtonsWhoseClicksReachTheFrame) {
  std::vector<std::pair<UINT, LPARAM>> commands;
  const HWND frame = lumora::CreateWindowWithHandler(
      "KitFrame", "bar", 0, 0, 0, [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_COMMAND) commands.emplace_back(LOWORD(wparam), lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  const KitResources res = SixImages(16, 15);
  CMyCoolBar bar(res);
  ASSERT_TRUE(bar.Create(frame, WS_CHILD | WS_VISIBLE));
  CCoolToolBar& tb = bar.GetToolBar();
  std::vector<UINT> ids;
  for (HWND child : lumora::ListWindows(tb.GetSafeHwnd())) {
    const auto info = lumora::DescribeWindow(child);
    EXPECT_EQ(info->class_name, "Button");
    ids.push_back(info->id);
  }
  EXPECT_EQ(ids, (std::vector<UINT>{32786, 32787, 32788, 32789, 32790, 57669}));
  EXPECT_TRUE(tb.SetButtonText(32786, "Find Similar"));
  EXPECT_EQ(lumora::DescribeWindow(tb.ButtonWindow(32786))->text, "Find Similar");
  EXPECT_FALSE(tb.SetButtonText(ID_SEPARATOR, "gap"));

  const auto click = [&](UINT command) {
    SendMessage(tb.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                static_cast<LPARAM>(tb.ButtonWindow(command)));
  };
  click(32787);
  EXPECT_EQ(
      commands,
      (std::vector<std::pair<UINT, LPARAM>>{{32787, static_cast<LPARAM>(tb.ButtonWindow(32787))}}));
  tb.UpdateButtons([](UINT command) { return command != 32787; });
  EXPECT_FALSE(tb.IsButtonEnabled(32787));
  EXPECT_TRUE(tb.IsButtonEnabled(32786));
  click(32787);
  EXPECT_EQ(commands.size(), 1u);

  // Buttons sit side by side from the tool bar's left edge; hiding one
  // moves those after it up, and the mouse finds each by its place.
  MoveWindow(bar.GetSafeHwnd(), 100, 10, 200, 27, FALSE);
  RECT first{}, third{};
  GetWindowRect(tb.ButtonWindow(32786), &first);
  EXPECT_EQ(first.left, 100);
  EXPECT_EQ(first.right - first.left, 23);
  EXPECT_EQ(tb.CommandAt(POINT{101, 11}), 32786u);
  EXPECT_EQ(tb.CommandAt(POINT{99, 11}), 0u);
  ASSERT_TRUE(tb.HideButton(32787, TRUE));
  EXPECT_FALSE(IsWindowVisible(tb.ButtonWindow(32787)));
  GetWindowRect(tb.ButtonWindow(32788), &third);
  EXPECT_EQ(third.left, 100 + 23);
  EXPECT_EQ(tb.CommandAt(POINT{100 + 23 + 1, 11}), 32788u);
  DestroyWindow(frame);
}

}  // namespace
