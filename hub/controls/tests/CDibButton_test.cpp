// Both image buttons: which image each state shows, sizes, partial loads.
#include "hub/controls/CDibButton.h"

#include <gtest/gtest.h>

#include "hub/controls/CImageButton.h"
#include "platform/controls/dialog.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

// Bitmaps 10..13 wide tell which one was drawn; 14 is of another height.
KitResources FourBitmaps() {
  KitResources r;
  for (UINT id = 1; id <= 4; ++id) r.Set(RT_BITMAP, id, MakePackedDib(9 + id, 8, 4));
  for (UINT id = 5; id <= 8; ++id) r.Set(RT_BITMAP, id, MakePackedDib(12, 8, 8));
  r.Set(RT_BITMAP, 9, MakePackedDib(12, 9, 8));
  return r;
}

struct StateCase {
  const char* name;
  bool loaded[4];
  UINT state;
  int expected;  // 0 normal, 1 pressed, 2 focused, 3 disabled
};
const StateCase kStates[] = {
    {"normal", {true, true, true, true}, 0, 0},
    {"pressed", {true, true, true, true}, ODS_SELECTED | ODS_FOCUS, 1},
    {"focused", {true, true, true, true}, ODS_FOCUS, 2},
    {"disabled", {true, true, true, true}, ODS_DISABLED, 3},
    {"pressed, none loaded, focused", {true, false, true, true}, ODS_SELECTED | ODS_FOCUS, 2},
    {"pressed, only normal", {true, false, false, false}, ODS_SELECTED, 0},
    {"focused and disabled, no focus image",
     {true, true, false, true},
     ODS_FOCUS | ODS_DISABLED,
     3},
    {"disabled, none loaded", {true, true, true, false}, ODS_DISABLED, 0},
};

class ButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_.AddControl(1015, "Button", "");
    ASSERT_TRUE(dialog_.Create());
  }
  void TearDown() override { DestroyWindow(dialog_.hwnd()); }
  HWND button() const { return dialog_.GetDlgItem(1015); }

  // Reflects a WM_DRAWITEM for `state` to the button; the records.
  std::vector<lumora::DrawRecord> Draw(UINT state) {
    lumora::DeviceContext dc;
    dc.SetBkColor(0xC0C0C0);
    DRAWITEMSTRUCT dis{ODT_BUTTON,         1015, 0, ODA_DRAWENTIRE, state, button(), &dc,
                       RECT{3, 4, 40, 30}, 0};
    lumora::ScopedParam p(&dis);
    EXPECT_EQ(SendMessage(button(), OCM_DRAWITEM, 0, p.param()), TRUE);
    return dc.records();
  }

  KitResources resources_ = FourBitmaps();
  lumora::DialogModel dialog_{200};
};

TEST_F(ButtonTest, DibButtonDrawsTheImageOfItsStateAtItsOwnSize) {
  for (const StateCase& c : kStates) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PickButtonImage(c.state, c.loaded), c.expected);
    CDibButton b(resources_);
    ASSERT_TRUE(b.SubclassDlgItem(1015, dialog_.hwnd()));
    b.LoadBitmaps(1, c.loaded[1] ? 2 : 0, c.loaded[2] ? 3 : 0, c.loaded[3] ? 4 : 0);
    const auto records = Draw(c.state);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].what, "dib " + std::to_string(10 + c.expected) + "x8");
    EXPECT_EQ(records[0].rect.left, 3);
    EXPECT_EQ(records[0].rect.right, 3 + 10 + c.expected);
  }
}

TEST_F(ButtonTest, DibButtonKeepsWhatLoadedAndSizesToTheNormalImage) {
  CDibButton b(resources_);
  ASSERT_TRUE(b.SubclassDlgItem(1015, dialog_.hwnd()));
  EXPECT_FALSE(b.LoadBitmaps(1, 99, 3));  // the pressed image is missing
  b.SizeToContent();
  RECT r{};
  GetWindowRect(button(), &r);
  EXPECT_EQ(r.right - r.left, 10);
  EXPECT_EQ(r.bottom - r.top, 8);
  EXPECT_EQ(Draw(ODS_FOCUS)[0].what, "dib 12x8");
  EXPECT_EQ(Draw(ODS_SELECTED)[0].what, "dib 10x8");
  EXPECT_FALSE(b.LoadBitmaps(98));
  EXPECT_TRUE(Draw(0).empty());
}

TEST_F(ButtonTest, ImageButtonFillsItsBackgroundAndDrawsTheImageOfItsState) {
  for (const StateCase& c : kStates) {
    SCOPED_TRACE(c.name);
    CImageButton b(resources_);
    ASSERT_TRUE(b.SubclassDlgItem(1015, dialog_.hwnd()));
    ASSERT_TRUE(
        b.LoadBitmaps(5, c.loaded[1] ? 6 : 0, c.loaded[2] ? 7 : 0, c.loaded[3] ? 8 : 0, 0xC0C0C0));
    const auto records = Draw(c.state);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].op, "Fill");
    EXPECT_EQ(records[0].color, 0xC0C0C0u);
    EXPECT_EQ(records[1].op, "Image");
    EXPECT_EQ(records[1].what, std::to_string(b.GetImage(c.expected)));
    EXPECT_EQ(records[1].rect.left, 3);
    EXPECT_EQ(records[1].rect.top, 4);
    EXPECT_EQ(records[1].color, 0xC0C0C0u);  // the mask colour
  }
}

TEST_F(ButtonTest, ImageButtonSizesToItsImagesAndRefusesOthers) {
  CImageButton b(resources_);
  ASSERT_TRUE(b.SubclassDlgItem(1015, dialog_.hwnd()));
  EXPECT_FALSE(b.LoadBitmaps(5, 9, 99, 8, 0xC0C0C0));  // 9 is higher, 99 missing
  EXPECT_EQ(b.GetImage(0), 0);
  EXPECT_EQ(b.GetImage(1), -1);
  EXPECT_EQ(b.GetImage(2), -1);
  EXPECT_EQ(b.GetImage(3), 1);
  b.SizeToContent();
  RECT r{};
  GetWindowRect(button(), &r);
  EXPECT_EQ(r.right - r.left, 12);
  EXPECT_EQ(r.bottom - r.top, 8);
  EXPECT_EQ(Draw(ODS_SELECTED)[1].what, "0");
}

}  // namespace
