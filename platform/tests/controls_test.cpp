// Spin, slider, check-list and tab controls on a dialog, and what a person
// does to them; the help recorder, the folder picker and short times.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/controls/dialog.h"
#include "platform/controls/folder_picker.h"
#include "platform/controls/help.h"
#include "platform/controls/locale_time.h"
#include "platform/windows/message_param.h"

namespace lumora {
namespace {

constexpr UINT kList = 10, kTabs = 11, kSpin = 12, kEdit = 13;

// Records the notifications it gets; refuses tab changes on request.
class ControlsDialog : public DialogModel {
 public:
  ControlsDialog() : DialogModel(50, "controls") {
    AddControl(kList, "ListBox");
    AddControl(kTabs, "SysTabControl32");
    AddControl(kSpin, "msctls_updown32");
    AddControl(kEdit, "Edit");
  }
  std::vector<std::pair<UINT, UINT>> seen;  // (id, code)
  bool refuse_tab = false;

 protected:
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if (HIWORD(w) != BN_CLICKED) seen.emplace_back(LOWORD(w), HIWORD(w));
    return DialogModel::OnCommand(w, l);
  }
  LRESULT OnNotify(UINT id, const NMHDR& h) override {
    seen.emplace_back(id, h.code);
    return h.code == TCN_SELCHANGING && refuse_tab ? 1 : 0;
  }
};

TEST(ControlsTest, WhatAPersonDoesReachesTheDialogInOrder) {
  ControlsDialog d;
  ASSERT_TRUE(d.Create());
  d.AddItem(kList, "a");
  d.AddItem(kList, "b");
  d.AddItem(kTabs, "one");
  d.AddItem(kTabs, "two");
  ASSERT_TRUE(d.SetItemData(kList, 1, 77));
  EXPECT_EQ(d.ItemData(kList, 1), 77);
  EXPECT_FALSE(d.SetItemCheck(kList, 2, 1));  // no such line

  EXPECT_TRUE(d.ToggleLineCheck(kList, 1));
  EXPECT_EQ(d.Selection(kList), 1);
  EXPECT_EQ(d.ItemCheck(kList, 1), 1);
  EXPECT_TRUE(d.ToggleLineCheck(kList, 1));
  EXPECT_EQ(d.ItemCheck(kList, 1), 0);
  const std::vector<std::pair<UINT, UINT>> list_codes = {
      {kList, LBN_SELCHANGE}, {kList, CLBN_CHKCHANGE}, {kList, CLBN_CHKCHANGE}};
  EXPECT_EQ(d.seen, list_codes);

  d.seen.clear();
  d.refuse_tab = true;
  EXPECT_FALSE(d.PickTab(kTabs, 1));
  EXPECT_EQ(d.Selection(kTabs), -1);
  d.refuse_tab = false;
  EXPECT_TRUE(d.PickTab(kTabs, 1));
  EXPECT_EQ(d.Selection(kTabs), 1);
  const std::vector<std::pair<UINT, UINT>> tab_codes = {
      {kTabs, TCN_SELCHANGING}, {kTabs, TCN_SELCHANGING}, {kTabs, TCN_SELCHANGE}};
  EXPECT_EQ(d.seen, tab_codes);

  d.seen.clear();
  EXPECT_TRUE(d.TypeAndLeave(kEdit, "12"));
  EXPECT_EQ(d.GetDlgItemText(kEdit), "12");
  d.EnableControl(kEdit, false);
  EXPECT_FALSE(d.TypeAndLeave(kEdit, "13"));
  EXPECT_EQ(d.seen, (std::vector<std::pair<UINT, UINT>>{{kEdit, EN_KILLFOCUS}}));

  // A spin keeps its position inside its range.
  d.SetRange(kSpin, RangeState{15, 59, 3});
  EXPECT_EQ(d.Range(kSpin).pos, 15);
  EXPECT_EQ(d.Range(kSpin).base, 10);
}

TEST(ControlsTest, HelpRequestsGoToTheRecorderWithTheControlsTopic) {
  class HelpDialog : public DialogModel {
   public:
    HelpDialog() : DialogModel(51) {
      AddControl(7, "Button");
      AddControl(8, "Button");
    }

   protected:
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      static const DWORD kIds[] = {7, 2002, 0, 0};
      if (m == WM_HELP) {
        const auto* info = static_cast<const HELPINFO*>(ParamToPointer(l));
        WinHelp(info->hItemHandle, "/app/help.hlp", HELP_WM_HELP, kIds);
        return 0;
      }
      if (m == WM_CONTEXTMENU) {
        WinHelp(static_cast<HWND>(w), "/app/help.hlp", HELP_CONTEXTMENU, kIds);
        return 0;
      }
      return DialogModel::WindowProc(m, w, l);
    }
  };
  std::vector<HelpRequest> seen;
  SetHelpRecorder([&](const HelpRequest& r) { seen.push_back(r); });
  HelpDialog d;
  ASSERT_TRUE(d.Create());
  d.PressF1(7);
  d.RightClick(8);
  EXPECT_TRUE(WinHelp(d.hwnd(), "/app/help.hlp", HELP_FINDER, nullptr));
  EXPECT_FALSE(WinHelp(d.hwnd(), "", HELP_FINDER, nullptr));
  SetHelpRecorder(nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].file, "/app/help.hlp");
  EXPECT_EQ(seen[0].command, HELP_WM_HELP);
  EXPECT_EQ(seen[0].topic, 2002u);
  EXPECT_EQ(seen[1].command, HELP_CONTEXTMENU);
  EXPECT_EQ(seen[1].topic, 0u);  // not in the table
  EXPECT_EQ(seen[2].command, HELP_FINDER);
}

TEST(ControlsTest, FolderPickerChoosesNothingUnlessAnsweredWithAnAbsolutePath) {
  EXPECT_FALSE(BrowseForFolder(0, "Pick"));
  std::string title;
  SetFolderPickerAnswerer([&](const FolderPickerRequest& r) -> std::optional<std::string> {
    title = r.title;
    return title == "relative" ? "index" : "/data/index";
  });
  EXPECT_EQ(BrowseForFolder(0, "Pick"), std::optional<std::string>("/data/index"));
  EXPECT_EQ(title, "Pick");
  EXPECT_FALSE(BrowseForFolder(0, "relative"));
  SetFolderPickerAnswerer(nullptr);
}

TEST(ControlsTest, ShortTimesInTheCLocale) {
  setenv("LC_ALL", "C", 1);
  EXPECT_EQ(FormatShortTime({12, 0}), "12:00");
  EXPECT_EQ(FormatShortTime({7, 5}), "07:05");
  struct Case {
    const char* text;
    int hour;  // -1: refused
    int minute;
  };
  static const Case kCases[] = {
      {"12:00", 12, 0}, {" 7:05 ", 7, 5}, {"23:59:30", 23, 59}, {"24:00", -1, 0},
      {"12:60", -1, 0}, {"noon", -1, 0},  {"", -1, 0},          {"12:00 x", -1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const auto t = ParseShortTime(c.text);
    if (c.hour < 0) {
      EXPECT_FALSE(t);
    } else {
      ASSERT_TRUE(t);
      EXPECT_EQ(t->hour, c.hour);
      EXPECT_EQ(t->minute, c.minute);
    }
  }
}

}  // namespace
}  // namespace lumora
