// Tests of the language display: a double click asks its parent for the languages.

#include "hub/controls/CLanguageCtrl.h"

#include <gtest/gtest.h>

#include "platform/controls/dialog.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

TEST(CLanguageCtrl, DoubleClickAsksTheParentForTheLanguages) {
  lumora::DialogModel dialog(200);
  dialog.AddControl(1044, "Static", "English");
  int commands = 0;
  dialog.OnCommandId(CLanguageCtrl::kLanguageCommand, [&] { ++commands; });
  ASSERT_TRUE(dialog.Create());
  CLanguageCtrl ctrl;
  ASSERT_TRUE(ctrl.SubclassDlgItem(1044, dialog.hwnd()));
  EXPECT_FALSE(CLanguageCtrl().SubclassDlgItem(9999, dialog.hwnd()));
  const HWND hwnd = dialog.GetDlgItem(1044);

  SendMessage(hwnd, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(commands, 0);
  SendMessage(hwnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(3, 4));
  EXPECT_EQ(commands, 1);
  // Everything else is the static's own.
  SetWindowText(hwnd, "Deutsch");
  EXPECT_EQ(dialog.GetDlgItemText(1044), "Deutsch");
  DestroyWindow(dialog.hwnd());
  EXPECT_FALSE(ctrl.IsHooked());
}

}  // namespace
