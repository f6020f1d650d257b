// A second process for the window view's tests: a dialog "Peer settings"
// published for other processes, with a static 10 "Name:", an edit 11, an
// automatic check box 12 "&Notify", a check list 13 ("alpha" included,
// "beta" excluded by the folder list's numbers 1 and 2), a combo 14 (red,
// green), a button 15 "Ask" that asks "Really?" in a message box titled
// "Peer question", and OK. It prints the dialog's handle, then one line per
// command ("command ID CODE"), "answer N" for the box's answer, and
// "ok TEXT CHECK LINE-CHECK SELECTION" when OK ends it.
#include <cstdio>

#include "platform/controls.h"
#include "platform/dialog.h"
#include "platform/message_box.h"
#include "platform/window.h"
#include "platform/window_endpoint.h"

namespace {

class PeerDialog : public lumora::DialogModel {
 public:
  PeerDialog() : DialogModel(1, "Peer settings") {
    AddControl(10, "Static", "Name:");
    AddControl(11, "Edit");
    AddControl(12, "Button", "&Notify", BS_AUTOCHECKBOX);
    AddControl(13, "ListBox");
    AddControl(14, "ComboBox");
    AddControl(15, "Button", "Ask");
    AddControl(IDOK, "Button", "OK");
    SetDefaultAnswer(std::nullopt);
  }

 protected:
  BOOL OnInitDialog() override {
    AddItem(13, "alpha");
    AddItem(13, "beta");
    lumora::SetItemCheck(GetDlgItem(13), 0, 1);
    lumora::SetItemCheck(GetDlgItem(13), 1, 2);
    AddItem(14, "red");
    AddItem(14, "green");
    lumora::PublishWindow(hwnd());
    printf("%u\n", hwnd());
    fflush(stdout);
    return TRUE;
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    printf("command %u %u\n", LOWORD(w), HIWORD(w));
    fflush(stdout);
    if (LOWORD(w) == 15 && HIWORD(w) == BN_CLICKED) {
      printf("answer %d\n", MessageBox(hwnd(), "Really?", "Peer question", MB_YESNO));
      fflush(stdout);
    }
    return DialogModel::OnCommand(w, l);
  }
  void OnOK() override {
    printf("ok %s %d %d %d\n", GetDlgItemText(11).c_str(), IsDlgButtonChecked(12),
           lumora::GetItemCheck(GetDlgItem(13), 1), lumora::GetListSelection(GetDlgItem(14)));
    fflush(stdout);
    DialogModel::OnOK();
  }
};

}  // namespace

int main() {
  PeerDialog dialog;
  return dialog.DoModal() == IDOK ? 0 : 1;
}
