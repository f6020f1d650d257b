// Tests of the drawn menus: items converted while a menu is open, system menus and menu characters.

#include "hub/controls/CCoolMenuManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

constexpr UINT kSysClose = 0xF060;

class CoolMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resources_.Set(RT_BITMAP, 129, MakePackedDib(16 * 6, 16, 4));
    resources_.Set(RT_TOOLBAR, 129,
                   EncodeToolBarResource({16, 16, {32786, 32787, 32788, 32789, 32790, 0, 57669}}));
    resources_.Set(RT_BITMAP, 130, MakePackedDib(16 * 2, 16, 4));
    resources_.Set(RT_TOOLBAR, 130, EncodeToolBarResource({16, 16, {32786, 40000}}));
    resources_.Set(RT_BITMAP, 131, MakePackedDib(20 * 1, 20, 4));
    resources_.Set(RT_TOOLBAR, 131, EncodeToolBarResource({20, 20, {40001}}));
    frame_ = lumora::CreateWindowWithHandler("KitFrame", "frame", 0, 0, 0, nullptr);
    manager_ = std::make_unique<CCoolMenuManager>(resources_);
    manager_->Install(frame_);
    ASSERT_TRUE(manager_->LoadToolbar(129));
    manager_->SetAccelerators({{FVIRTKEY | FCONTROL, 'F', 32786},
                               {FVIRTKEY | FSHIFT | FALT, 0x2E, 32787},
                               {FVIRTKEY, 0x79, 32790}});
  }
  void TearDown() override {
    manager_.reset();
    DestroyWindow(frame_);
  }

  void Open(lumora::Menu& menu, bool system_menu = false) {
    lumora::ScopedParam p(&menu);
    SendMessage(frame_, WM_INITMENUPOPUP, p.wparam(), MAKELPARAM(0, system_menu ? 1 : 0));
  }
  void Close() { SendMessage(frame_, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0); }
  LRESULT MenuChar(lumora::Menu& menu, char c) {
    lumora::ScopedParam p(&menu);
    return SendMessage(frame_, WM_MENUCHAR, MAKEWPARAM(static_cast<WORD>(c), MF_POPUP), p.param());
  }

  KitResources resources_;
  HWND frame_ = 0;
  std::unique_ptr<CCoolMenuManager> manager_;
};

TEST_F(CoolMenuTest, OpeningConvertsItemsToRecordsAndClosingRestoresThem) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 32804, "Search S&pace Home");
  menu.AppendMenu(MF_STRING, 32786, "&Find Similar");
  menu.AppendMenu(MF_STRING | MF_CHECKED, 32787, "Su&mmarize");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu.AppendMenu(MF_STRING, 32790, "Remember &This");
  menu.AppendMenu(MF_STRING, 32788, "R&eferring\tAlready");
  menu.AppendPopup("&Languages")->AppendMenu(MF_STRING, 1, "English");
  menu.AppendMenu(MF_STRING, 32799, "&Help");
  menu.SetMenuItemType(7, 0, "&Help", 0x1234);  // another's item data

  Open(menu);
  Open(menu);  // a second opening converts nothing twice
  struct Expected {
    const char* text;
    int image;
    UINT type;
  };
  const Expected expected[] = {
      {"Search S&pace Home", -1, MF_STRING},
      {"&Find Similar\tCtrl+F", 0, MF_STRING},
      {"Su&mmarize\tShift+Alt+Del", 1, MF_STRING},
      {"", -1, MF_SEPARATOR},
      {"Remember &This\tF10", 4, MF_STRING},
      {"R&eferring\tAlready", 2, MF_STRING},
      {"&Languages", -1, MF_POPUP},
  };
  for (int pos = 0; pos < 7; ++pos) {
    SCOPED_TRACE(pos);
    EXPECT_TRUE(menu.GetMenuItemType(pos) & MF_OWNERDRAW);
    const CMenuItemData* r = manager_->GetRecord(menu, pos);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(r), menu.GetMenuItemData(pos));
    char magic[4];
    std::memcpy(magic, &r->fMagic, 4);
    EXPECT_EQ(std::string(magic, 4), "mid0");
    EXPECT_EQ(std::string(r->text), expected[pos].text);
    EXPECT_EQ(r->iButton, expected[pos].image);
    EXPECT_EQ(r->fType, expected[pos].type);
  }
  EXPECT_EQ(menu.GetMenuItemType(7), MF_STRING);
  EXPECT_EQ(manager_->GetRecord(menu, 7), nullptr);
  EXPECT_EQ(manager_->converted_menus(), 1u);
  // Checked state survives; the menu still works by command.
  EXPECT_TRUE(menu.GetMenuState(32787, MF_BYCOMMAND) & MF_CHECKED);

  Close();
  EXPECT_EQ(manager_->converted_menus(), 0u);
  const char* texts[] = {"Search S&pace Home", "&Find Similar",       "Su&mmarize", "",
                         "Remember &This",     "R&eferring\tAlready", "&Languages", "&Help"};
  for (int pos = 0; pos < 8; ++pos) {
    SCOPED_TRACE(pos);
    EXPECT_FALSE(menu.GetMenuItemType(pos) & MF_OWNERDRAW);
    EXPECT_EQ(menu.GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION), texts[pos]);
    EXPECT_EQ(menu.GetMenuItemData(pos), pos == 7 ? 0x1234u : 0u);
  }
}

TEST_F(CoolMenuTest, TheMenuLoopOfTrackPopupMenuConvertsWhileTheMenuIsOpen) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 32786, "&Find Similar");
  menu.AppendMenu(MF_STRING, 32799, "&Help");
  std::vector<std::string> seen;
  lumora::SetMenuDriver([&](const lumora::Menu& m) -> UINT {
    for (int pos = 0; pos < m.GetMenuItemCount(); ++pos) {
      const CMenuItemData* r = manager_->GetRecord(m, pos);
      seen.push_back(r != nullptr ? std::string(r->text) : "-");
    }
    return 32786;
  });
  EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, frame_), 32786);
  EXPECT_EQ(seen, (std::vector<std::string>{"&Find Similar\tCtrl+F", "&Help"}));
  EXPECT_EQ(manager_->converted_menus(), 0u);
  EXPECT_EQ(menu.GetMenuItemType(0), MF_STRING);
  // Without notifications the owner hears nothing.
  seen.clear();
  menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, frame_);
  EXPECT_EQ(seen, (std::vector<std::string>{"-", "-"}));
  lumora::SetMenuDriver(nullptr);
}

TEST_F(CoolMenuTest, ASystemMenuKeepsItsSystemCommands) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 32786, "&Find Similar");
  menu.AppendMenu(MF_STRING, kSysClose, "&Close");
  Open(menu, true);
  EXPECT_NE(manager_->GetRecord(menu, 0), nullptr);
  EXPECT_EQ(manager_->GetRecord(menu, 1), nullptr);
  EXPECT_EQ(menu.GetMenuItemType(1), MF_STRING);
  Close();
}

TEST_F(CoolMenuTest, MenuCharactersRunASingleMatchAndStepThroughSeveral) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 1, "&Search");         // 0
  menu.AppendMenu(MF_STRING, 2, "Su&mmarize");      // 1
  menu.AppendMenu(MF_STRING, 3, "&Save");           // 2
  menu.AppendMenu(MF_STRING, 4, "Fish && &Chips");  // 3: "&&" is no mnemonic
  menu.AppendMenu(MF_STRING, 5, "&send");           // 4
  Open(menu);
  struct Case {
    char typed;
    int highlighted;  // -1: none
    LRESULT result;
  };
  const Case cases[] = {
      {'m', -1, MAKELPARAM(1, MNC_EXECUTE)},
      {'M', 2, MAKELPARAM(1, MNC_EXECUTE)},
      {'c', -1, MAKELPARAM(3, MNC_EXECUTE)},
      {'s', -1, MAKELPARAM(0, MNC_SELECT)},
      {'s', 0, MAKELPARAM(2, MNC_SELECT)},
      {'S', 2, MAKELPARAM(4, MNC_SELECT)},
      {'s', 4, MAKELPARAM(0, MNC_SELECT)},
      {'s', 1, MAKELPARAM(2, MNC_SELECT)},
      {'z', -1, 0},
      {'&', -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.typed) + " after " + std::to_string(c.highlighted));
    for (int pos = 0; pos < menu.GetMenuItemCount(); ++pos) {
      menu.HiliteMenuItem(static_cast<UINT>(pos),
                          MF_BYPOSITION | (pos == c.highlighted ? MF_HILITE : MF_UNHILITE));
    }
    EXPECT_EQ(MenuChar(menu, c.typed), c.result);
  }
  Close();
}

TEST_F(CoolMenuTest, MeasuresOnlyItsOwnItems) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 32786, "&Find Similar");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu.AppendMenu(MF_STRING, 9, "Plain");
  Open(menu);
  const SIZE button = manager_->GetButtonSize();
  EXPECT_EQ(button.cx, 20);
  EXPECT_EQ(button.cy, 20);
  struct Case {
    uintptr_t data;
    LRESULT handled;
    UINT width, height;
  };
  const Case cases[] = {
      {menu.GetMenuItemData(0), TRUE,
       static_cast<UINT>(13 * lumora::kFontCharWidth + 12 + 6 * lumora::kFontCharWidth + 2 * 20 +
                         8),
       20},
      {menu.GetMenuItemData(1), TRUE, 0, static_cast<UINT>(lumora::kMenuBarHeight / 2)},
      {menu.GetMenuItemData(2), TRUE, 5 * lumora::kFontCharWidth + 2 * 20 + 8, 20},
      {0x5555, FALSE, 77, 77},  // not a record of this manager: left alone
  };
  for (const Case& c : cases) {
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 77, 77, c.data};
    lumora::ScopedParam p(&mis);
    EXPECT_EQ(SendMessage(frame_, WM_MEASUREITEM, 0, p.param()), c.handled);
    EXPECT_EQ(mis.itemWidth, c.width);
    EXPECT_EQ(mis.itemHeight, c.height);
  }
  Close();
}

TEST_F(CoolMenuTest, DrawsImagesEdgesMarksAndTextByState) {
  lumora::Menu menu;
  menu.AppendMenu(MF_STRING, 32787, "Su&mmarize");  // image 1
  menu.AppendMenu(MF_STRING, 9, "&Plain");
  menu.AppendMenu(MF_STRING, 10, "&Radio");
  menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
  menu.SetMenuItemType(2, MFT_RADIOCHECK, "&Radio", 0);
  Open(menu);
  const COLORREF hi = GetSysColor(COLOR_3DHILIGHT);
  struct Case {
    const char* name;
    int pos;
    UINT state;
    BOOL draw_state, color;
    std::vector<std::string> ops;  // op:what (or op:colour for fills and text)
  };
  const std::string menu_bg = std::to_string(GetSysColor(COLOR_MENU));
  const std::string sel_bg = std::to_string(GetSysColor(COLOR_HIGHLIGHT));
  const std::string text = std::to_string(GetSysColor(COLOR_MENUTEXT));
  const std::string sel_text = std::to_string(GetSysColor(COLOR_HIGHLIGHTTEXT));
  const std::string grey = std::to_string(GetSysColor(COLOR_GRAYTEXT));
  const std::string white = std::to_string(hi);
  const Case cases[] = {
      {"plain image", 0, 0, FALSE, FALSE, {"Image:1", "Fill:" + menu_bg, "Text:" + text}},
      {"checked image",
       0,
       ODS_CHECKED,
       FALSE,
       FALSE,
       {"Edge:sunken", "Image:1", "Fill:" + menu_bg, "Text:" + text}},
      {"selected image",
       0,
       ODS_SELECTED,
       FALSE,
       FALSE,
       {"Edge:raised", "Image:1", "Fill:" + sel_bg, "Text:" + sel_text}},
      {"disabled, own emboss",
       0,
       ODS_GRAYED,
       FALSE,
       FALSE,
       {"BitBlt:1x1", "BitBlt:1x1", "Fill:" + menu_bg, "Text:" + white, "Text:" + grey}},
      {"disabled, colour emboss",
       0,
       ODS_DISABLED,
       FALSE,
       TRUE,
       {"BitBlt:1x32", "BitBlt:1x32", "Fill:" + menu_bg, "Text:" + white, "Text:" + grey}},
      {"disabled, system drawing",
       0,
       ODS_GRAYED | ODS_SELECTED,
       TRUE,
       FALSE,
       {"DrawState:disabled 1", "Fill:" + sel_bg, "Text:" + grey}},
      {"checked without image",
       1,
       ODS_CHECKED,
       FALSE,
       FALSE,
       {"Check:", "Fill:" + menu_bg, "Text:" + text}},
      {"radio without image",
       2,
       ODS_CHECKED,
       FALSE,
       FALSE,
       {"Radio:", "Fill:" + menu_bg, "Text:" + text}},
      {"separator", 3, 0, FALSE, FALSE, {"Edge:top"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    manager_->m_bUseDrawState = c.draw_state;
    manager_->m_bDrawDisabledButtonsInColor = c.color;
    lumora::DeviceContext dc;
    DRAWITEMSTRUCT dis{ODT_MENU,
                       0,
                       0,
                       ODA_DRAWENTIRE,
                       c.state,
                       0,
                       &dc,
                       RECT{0, 40, 150, 60},
                       menu.GetMenuItemData(c.pos)};
    lumora::ScopedParam p(&dis);
    EXPECT_EQ(SendMessage(frame_, WM_DRAWITEM, 0, p.param()), TRUE);
    std::vector<std::string> ops;
    for (const lumora::DrawRecord& r : dc.records()) {
      const bool by_color = r.op == "Fill" || r.op == "Text";
      ops.push_back(r.op + ":" + (by_color ? std::to_string(r.color) : r.what));
    }
    EXPECT_EQ(ops, c.ops);
    if (c.pos == 3) {
      EXPECT_EQ(dc.records()[0].rect.top, 50);
    }
  }
  Close();
}

TEST(CoolMenuEmboss, CopiesTheShapeInHighlightThenShadowAndRestoresTheContext) {
  lumora::ImageList images;
  images.Create(16, 15, ILC_MASK);
  images.Add(lumora::BitmapInfo{64, 15, 1, 4}, 0xC0C0C0);
  for (BOOL color : {FALSE, TRUE}) {
    SCOPED_TRACE(color);
    lumora::DeviceContext dc;
    dc.SetBkColor(0x123456);
    dc.SelectBrush(0x654321);
    CCoolMenuManager::DrawEmbossed(dc, images, 2, 30, 40, color);
    ASSERT_EQ(dc.records().size(), 2u);
    const lumora::DrawRecord& first = dc.records()[0];
    const lumora::DrawRecord& second = dc.records()[1];
    EXPECT_EQ(first.rop, 0xB8074Au);
    EXPECT_EQ(first.color, GetSysColor(COLOR_3DHILIGHT));
    EXPECT_EQ(first.rect.left, 31);
    EXPECT_EQ(first.rect.top, 41);
    EXPECT_EQ(first.rect.right, 47);
    EXPECT_EQ(first.rect.bottom, 56);
    EXPECT_EQ(second.color, GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(second.rect.left, 30);
    EXPECT_EQ(second.rect.top, 40);
    EXPECT_EQ(first.what, color ? "1x32" : "1x1");
    EXPECT_EQ(dc.GetBkColor(), 0x123456u);
    EXPECT_EQ(dc.GetBrush(), 0x654321u);
  }
}

TEST_F(CoolMenuTest, ToolBarsAddImagesOfOneSize) {
  EXPECT_EQ(manager_->GetImageList().GetImageCount(), 6);
  EXPECT_TRUE(manager_->LoadToolbar(130));
  EXPECT_EQ(manager_->GetButtonIndex(32786), 0);  // keeps its first image
  EXPECT_EQ(manager_->GetButtonIndex(40000), 7);
  EXPECT_EQ(manager_->GetButtonIndex(57669), 5);
  EXPECT_FALSE(manager_->LoadToolbar(131));  // 20x20 after 16x16
  EXPECT_EQ(manager_->GetButtonIndex(40001), -1);
  EXPECT_FALSE(manager_->LoadToolbar(999));
  // A colour change reloads everything, to the same images.
  SendMessage(frame_, WM_SYSCOLORCHANGE, 0, 0);
  EXPECT_EQ(manager_->GetButtonIndex(40000), 7);
  EXPECT_EQ(manager_->GetImageList().GetImageCount(), 8);
}

}  // namespace
