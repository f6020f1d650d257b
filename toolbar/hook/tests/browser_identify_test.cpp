#include "toolbar/hook/browser_identify.h"

#include <gtest/gtest.h>

#include "toolbar/hook/tests/fake_tree.h"

namespace tivhook {
namespace {

using testing::BuildAddressBox;
using testing::BuildPatternFrame;
using testing::FrameOptions;

struct Identified {
  HWND top;
  int kind;
  int depth;
};

Identified Identify(HWND window) {
  Identified r{};
  r.top = IdentifyBrowserWindow(window, &r.kind, &r.depth);
  return r;
}

TEST(BrowserIdentifyTest, EachPatternRowGivesItsKindTopAndDepth) {
  struct Case {
    int row;
    int kind;  // 0: no browser
  } const cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 0}, {5, 0},
                     {6, 0}, {7, 3}, {8, 4}, {9, 4}, {10, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const auto frame = BuildPatternFrame(c.row);
    const HWND want_top = c.kind != 0 ? frame.top : 0;
    const struct {
      HWND start;
      int depth;
    } starts[] = {{frame.top, 1}, {frame.first_child, 2}, {frame.grandchild, 3}};
    for (const auto& s : starts) {
      const Identified got = Identify(s.start);
      EXPECT_EQ(got.top, want_top);
      EXPECT_EQ(got.kind, c.kind);
      EXPECT_EQ(got.depth, s.depth);
    }
    DestroyWindow(frame.top);
  }
}

TEST(BrowserIdentifyTest, ExclusionRowEndsTheSearchThoughALaterRowMatches) {
  // Rows 4 and 6 frames hold everything row 7 needs too (menu, 0xE801).
  for (int row : {4, 6}) {
    SCOPED_TRACE(row);
    const auto frame = BuildPatternFrame(row);
    const Identified got = Identify(frame.top);
    EXPECT_EQ(got.top, 0u);
    EXPECT_EQ(got.kind, 0);
  }
}

TEST(BrowserIdentifyTest, RejectedFramesAndMenuConditions) {
  struct Case {
    const char* name;
    int row;
    FrameOptions options;
    bool browser;
    int kind;
  } const cases[] = {
      // Nested, the top window has no child 0xE801 (the status bar's id).
      {"navigator 4 in a top without 0xE801", 7, {"FakeFrame", true, true, nullptr}, false, 3},
      {"navigator 4 without a menu", 7, {"FakeFrame", false, false, nullptr}, false, 0},
      {"ie4 in ExploreWClass", 10, {"ExploreWClass", true, false, nullptr}, false, 5},
      {"ie4 nested in ExploreWClass", 10, {"ExploreWClass", true, true, nullptr}, false, 5},
      {"ie4 in another frame class", 10, {"IEFrame", true, false, nullptr}, true, 5},
      {"ie4 without a menu", 10, {"IEFrame", false, false, nullptr}, false, 0},
      {"ie3 view class in other case",
       8,
       {"IEFrame", true, false, "shell docobject view"},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = BuildPatternFrame(c.row, c.options);
    const Identified got = Identify(frame.first_child);
    EXPECT_EQ(got.top, c.browser ? frame.top : 0u);
    EXPECT_EQ(got.kind, c.kind);
  }
}

TEST(BrowserIdentifyTest, TopLevelAncestorIsTheLastParent) {
  const auto frame = BuildPatternFrame(8);
  EXPECT_EQ(GetTopLevelAncestor(frame.grandchild), frame.top);
  EXPECT_EQ(GetTopLevelAncestor(frame.top), frame.top);
}

TEST(BrowserIdentifyTest, AddressBoxMatchesOnlyItsOwnChain) {
  // An IE3 frame whose rebar is "SizeableRebar": row 2 from the edit box.
  const auto ie3 = BuildPatternFrame(8);
  const HWND edit = BuildAddressBox(ie3.top, 2);
  int depth = -1;
  EXPECT_TRUE(MatchAddressBox(edit, WM_SETTEXT, 4));
  EXPECT_TRUE(IsBrowserEventWindow(edit, &depth, WM_SETTEXT));
  EXPECT_EQ(depth, 6);
  EXPECT_FALSE(IsBrowserEventWindow(ie3.top, &depth, WM_SETTEXT));  // the frame's title
  EXPECT_TRUE(IsBrowserEventWindow(ie3.top, &depth, WM_MOVE));
  EXPECT_EQ(depth, 1);
  EXPECT_FALSE(MatchAddressBox(edit, WM_SETTEXT, 5));
  EXPECT_FALSE(MatchAddressBox(edit, WM_MOVE, 4));

  // Kind 1 has no row: even a Navigator-like address box is never one.
  const auto nav2 = BuildPatternFrame(1);
  const HWND nav_edit = BuildAddressBox(nav2.top, 5);
  EXPECT_FALSE(MatchAddressBox(nav_edit, WM_SETTEXT, 1));
  EXPECT_FALSE(IsBrowserEventWindow(nav_edit, &depth, WM_SETTEXT));
  // The same chain counts for kind 2 and 3.
  EXPECT_TRUE(MatchAddressBox(nav_edit, WM_SETTEXT, 2));
  EXPECT_TRUE(MatchAddressBox(nav_edit, WM_SETTEXT, 3));

  const auto ie4 = BuildPatternFrame(10);
  EXPECT_TRUE(IsBrowserEventWindow(BuildAddressBox(ie4.top, 3), &depth, WM_SETTEXT));
}

TEST(BrowserIdentifyTest, NoWindowIsNoBrowserWindow) {
  int depth = -1;
  EXPECT_FALSE(IsBrowserEventWindow(0x00FFFFF0, &depth, WM_MOVE));
  EXPECT_EQ(depth, 0);
}

}  // namespace
}  // namespace tivhook
