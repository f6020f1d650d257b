#include "platform/controls/dialog.h"

#include <gtest/gtest.h>

#include "platform/controls/message_box.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace lumora {
namespace {

constexpr UINT kEdit = 1001, kCheck = 1002, kCombo = 1003, kAdvanced = 1004, kReset = 1005;

// A small options dialog: an interval that must be a number, a switch, a
// choice of three, a button that is off, and a reset command.
class OptionsDialog : public DialogModel {
 public:
  OptionsDialog() : DialogModel(150, "Options") {
    AddControl(kEdit, "Edit");
    AddControl(kCheck, "Button", "&Log");
    AddControl(kCombo, "ComboBox");
    AddControl(kAdvanced, "Button", "&Advanced...");
    AddControl(kReset, "Button", "&Reset");
    OnCommandId(kReset, [this] { ++resets; });
  }

  int minutes = 10;
  bool log = false;
  int kind = 0;
  int resets = 0;

 protected:
  BOOL OnInitDialog() override {
    SetDlgItemInt(kEdit, minutes);
    for (const char* k : {"Never", "Daily", "Weekly"}) AddItem(kCombo, k);
    SetSelection(kCombo, kind);
    EnableControl(kAdvanced, false);
    return TRUE;
  }
  void OnOK() override {
    bool ok = false;
    const int m = GetDlgItemInt(kEdit, &ok);
    if (!ok) {
      MessageBox(hwnd(), "Please enter a number.", "Options", MB_OK | MB_ICONEXCLAMATION);
      return;
    }
    minutes = m;
    log = IsDlgButtonChecked(kCheck) == 1;
    kind = Selection(kCombo);
    EndDialog(IDOK);
  }
};

TEST(DialogTest, DriverSetsControlsRunsHandlersAndGetsResult) {
  std::vector<std::string> boxes;
  SetMessageBoxSink([&](const MessageBoxRecord& r) { boxes.push_back(r.text); });
  HWND window = 0;
  ScopedModalDriver driver([&](DialogModel& d) {
    ASSERT_EQ(d.template_id(), 150u);
    window = d.hwnd();
    EXPECT_EQ(d.GetDlgItemText(kEdit), "10");
    EXPECT_EQ(d.Items(kCombo), (std::vector<std::string>{"Never", "Daily", "Weekly"}));
    EXPECT_FALSE(d.IsControlEnabled(kAdvanced));

    d.SetDlgItemText(kEdit, "ten");
    EXPECT_TRUE(d.Click(IDOK));
    EXPECT_FALSE(d.ended());  // refused: not a number

    d.SetDlgItemText(kEdit, "25");
    d.CheckDlgButton(kCheck, 1);
    EXPECT_TRUE(d.SetSelection(kCombo, 2));
    EXPECT_FALSE(d.Click(kAdvanced));  // nobody can press a disabled button
    EXPECT_FALSE(d.Click(4242));
    EXPECT_TRUE(d.Click(kReset));
    EXPECT_TRUE(d.Click(IDOK));
  });
  OptionsDialog dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.minutes, 25);
  EXPECT_TRUE(dlg.log);
  EXPECT_EQ(dlg.kind, 2);
  EXPECT_EQ(dlg.resets, 1);
  EXPECT_EQ(boxes, (std::vector<std::string>{"Please enter a number."}));
  EXPECT_FALSE(IsWindow(window));
  SetMessageBoxSink(nullptr);
}

// Posts a message to itself while initialising, as a dialog that hides
// itself once shown does.
class SelfPostingDialog : public DialogModel {
 public:
  SelfPostingDialog() : DialogModel(102, "Lumora Trovix Indexer") {
    OnMessage(WM_APP + 2, [this](WPARAM w, LPARAM) -> LRESULT {
      ++handled;
      if (w == 1) EndDialog(7);
      if (w == 2) PostQuitMessage(4);
      return 0;
    });
  }
  WPARAM post = 0;
  int handled = 0;

 protected:
  BOOL OnInitDialog() override {
    PostMessage(hwnd(), WM_APP + 2, post, 0);
    return TRUE;
  }
};

TEST(DialogTest, ModalLoopRunsQueueThenEndsByAnswerEndDialogOrQuit) {
  struct {
    const char* name;
    std::optional<INT> default_answer;
    WPARAM post;
    INT expected;
    bool quit_left;
  } cases[] = {
      {"default answer", IDCANCEL, 0, IDCANCEL, false},
      {"answer set by the dialog", 1, 0, 1, false},
      {"no default, EndDialog", std::nullopt, 1, 7, false},
      {"no default, WM_QUIT", std::nullopt, 2, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SelfPostingDialog dlg;
    dlg.SetDefaultAnswer(c.default_answer);
    dlg.post = c.post;
    EXPECT_EQ(dlg.DoModal(), c.expected);
    EXPECT_EQ(dlg.handled, 1);  // the posted message ran before the end
    MSG msg;
    const bool quit = PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_QUIT;
    EXPECT_EQ(quit, c.quit_left);
    if (quit) {
      EXPECT_EQ(msg.wParam, 4u);
    }
  }
}

TEST(DialogTest, ModalDialogDisablesItsOwnerWhileItRuns) {
  HWND owner = CreateWindowEx(0, "Owner", "owner", WS_VISIBLE, 0, 0, 0, 0, 0, 0);
  bool owner_enabled_inside = true;
  ScopedModalDriver driver(
      [&](DialogModel&) { owner_enabled_inside = IsWindowEnabled(owner) != FALSE; });
  DialogModel dlg(200, "About");
  EXPECT_EQ(dlg.DoModal(owner), IDCANCEL);
  EXPECT_FALSE(owner_enabled_inside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

}  // namespace
}  // namespace lumora
