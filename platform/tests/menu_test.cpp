#include "platform/controls/menu.h"

#include <gtest/gtest.h>

#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace lumora {
namespace {

// The indexer's tray menu: show bar, management, stop, options, exit.
void BuildTrayMenu(Menu* menu) {
  menu->AppendMenu(MF_STRING, 32782, "&Show Trovix Toolbar");
  menu->AppendMenu(MF_STRING, 32771, "&Index Management...");
  menu->AppendMenu(MF_STRING, 32779, "Stop I&ndexing");
  Menu* more = menu->AppendPopup("&More");
  more->AppendMenu(MF_STRING, 32776, "&Options...");
  menu->AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu->AppendMenu(MF_STRING, 32774, "E&xit");
}

TEST(MenuTest, StateChangesReturnThePreviousState) {
  Menu menu;
  BuildTrayMenu(&menu);
  EXPECT_EQ(menu.GetMenuItemCount(), 6);
  EXPECT_EQ(menu.GetMenuItemID(3), 0xFFFFFFFFu);  // the sub-menu
  EXPECT_EQ(menu.GetMenuItemID(4), 0u);           // the separator
  EXPECT_EQ(menu.EnableMenuItem(32774, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(menu.EnableMenuItem(32774, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(menu.CheckMenuItem(32776, MF_CHECKED), MF_UNCHECKED);  // found in the sub-menu
  EXPECT_EQ(menu.GetMenuState(32776, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(menu.GetMenuState(4, MF_BYPOSITION), MF_SEPARATOR);
  EXPECT_EQ(menu.EnableMenuItem(1, MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_EQ(menu.GetMenuString(2, MF_BYPOSITION), "Stop I&ndexing");
  EXPECT_TRUE(menu.SetDefaultItem(0, TRUE));
  EXPECT_EQ(menu.GetDefaultItem(FALSE), 32782u);
}

TEST(MenuTest, OwnerDrawTypeDataAndHighlightKeepStructureAndState) {
  Menu menu;
  BuildTrayMenu(&menu);
  menu.CheckMenuItem(32779, MF_CHECKED);
  for (int pos : {2, 3, 4}) {
    SCOPED_TRACE(pos);
    const UINT before = menu.GetMenuItemType(pos);
    ASSERT_TRUE(menu.SetMenuItemType(pos, before | MF_OWNERDRAW | MF_POPUP, "", 0x77));
    // Separators and sub-menus stay what they were; only the draw bits change.
    EXPECT_EQ(menu.GetMenuItemType(pos), before | MF_OWNERDRAW);
    EXPECT_EQ(menu.GetMenuItemData(pos), 0x77u);
  }
  EXPECT_EQ(menu.GetMenuItemType(3) & MF_POPUP, MF_POPUP);
  EXPECT_NE(menu.GetSubMenu(3), nullptr);
  EXPECT_TRUE(menu.GetMenuState(32779, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_EQ(menu.GetMenuItemType(9), 0xFFFFFFFFu);
  EXPECT_FALSE(menu.SetMenuItemType(-1, 0, "", 0));

  EXPECT_TRUE(menu.HiliteMenuItem(1, MF_BYPOSITION | MF_HILITE));
  EXPECT_TRUE(menu.GetMenuState(32771, MF_BYCOMMAND) & MF_HILITE);
  EXPECT_TRUE(menu.HiliteMenuItem(32771, MF_BYCOMMAND | MF_UNHILITE));
  EXPECT_FALSE(menu.GetMenuState(1, MF_BYPOSITION) & MF_HILITE);
}

TEST(MenuTest, TrackPopupGivesOnlyWhatAPersonCouldChoose) {
  Menu menu;
  BuildTrayMenu(&menu);
  menu.EnableMenuItem(32774, MF_GRAYED);
  struct {
    UINT chosen;  // by the driver; 0: no driver
    UINT expected;
  } cases[] = {{0, 0}, {32771, 32771}, {32776, 32776}, {32774, 0}, {999, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    if (c.chosen != 0) {
      SetMenuDriver([&](const Menu&) { return c.chosen; });
    } else {
      SetMenuDriver(nullptr);
    }
    EXPECT_EQ(static_cast<UINT>(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, 0)), c.expected);
  }
  // Without TPM_RETURNCMD the choice reaches the owner as WM_COMMAND.
  HWND owner = CreateWindowEx(0, "Owner", "", 0, 0, 0, 0, 0, 0, 0);
  SetMenuDriver([](const Menu&) { return 32779u; });
  EXPECT_TRUE(menu.TrackPopupMenu(TPM_LEFTBUTTON, 0, 0, owner));
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, owner, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_COMMAND);
  EXPECT_EQ(msg.wParam, 32779u);
  SetMenuDriver(nullptr);
  DestroyWindow(owner);
}

}  // namespace
}  // namespace lumora
