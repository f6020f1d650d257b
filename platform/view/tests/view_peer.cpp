// A second process for the window view's tests: a dialog "Peer settings"
// published for other processes, with a static 10 "Name:", an edit 11, an
// automatic check box 12 "&Notify", a check list 13 ("alpha" checked,
// "beta" not), a combo 14 (red, green), a button 15 "Ask" that asks
// "Really?" in a message box titled
// "Peer question", a combo 16 a person types in (history "old words"), a
// drop-down list 17 whose face, clicked, opens a pop-up of its own below
// it: a child dialog with tree 18 ("north" above "east", then "south"),
// a button 19 "Menu" that opens a pop-up menu ("&Open" 101, "Gr&ey" 102
// greyed, a sub-menu "More" with "&Deep" 103), and OK. It prints the
// dialog's handle, then one line per command ("command ID CODE"), "answer
// N" for the box's answer, "popup" when the pop-up opens, "tree TEXT" for
// a click on a tree item, "chose ID" for the menu's choice (0 for none),
// and "typed TEXT" (combo 16's) and "ok TEXT CHECK LINE-CHECK SELECTION"
// when OK ends it.
#include <cstdio>

#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/tree_control.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

// The drop-down list's own pop-up.
class PeerPopup : public lumora::DialogModel {
 public:
  PeerPopup() : DialogModel(2, "") { AddControl(18, "SysTreeView32"); }

 protected:
  BOOL OnInitDialog() override {
    const HWND tree = GetDlgItem(18);
    TVINSERTSTRUCT insert{};
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = "north";
    const HTREEITEM north = lumora::TreeInsertItem(tree, insert);
    insert.hParent = north;
    insert.item.pszText = "east";
    lumora::TreeInsertItem(tree, insert);
    insert.hParent = TVI_ROOT;
    insert.item.pszText = "south";
    lumora::TreeInsertItem(tree, insert);
    return TRUE;
  }
  LRESULT OnNotify(UINT id, const NMHDR& header) override {
    if (id == 18 && header.code == NM_CLICK) {
      TVHITTESTINFO hit;
      lumora::TreeHitTest(GetDlgItem(18), &hit);
      printf("tree %s\n", lumora::TreeGetItemText(GetDlgItem(18), hit.hItem).c_str());
      fflush(stdout);
    }
    return 0;
  }
};

class PeerDialog : public lumora::DialogModel {
 public:
  PeerDialog() : DialogModel(1, "Peer settings") {
    AddControl(10, "Static", "Name:");
    AddControl(11, "Edit");
    AddControl(12, "Button", "&Notify", BS_AUTOCHECKBOX);
    AddControl(13, kCheckListClass);
    AddControl(14, "ComboBox");
    AddControl(15, "Button", "Ask");
    AddControl(16, "ComboBox", "", CBS_DROPDOWN);
    AddControl(17, "ComboBox", "", CBS_DROPDOWNLIST);
    AddControl(19, "Button", "Menu");
    AddControl(IDOK, "Button", "OK");
    SetDefaultAnswer(std::nullopt);
  }

 protected:
  BOOL OnInitDialog() override {
    AddItem(13, "alpha");
    AddItem(13, "beta");
    lumora::SetItemCheck(GetDlgItem(13), 0, 1);
    AddItem(14, "red");
    AddItem(14, "green");
    AddItem(16, "old words");
    const HWND drop = GetDlgItem(17);
    lumora::SetWindowHandler(drop, [this, drop](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_LBUTTONDOWN && !popup_.hwnd()) {
        popup_.Create(drop, true);
        ShowWindow(popup_.hwnd(), SW_SHOW);
        printf("popup\n");
        fflush(stdout);
      }
      return DefWindowProc(h, m, w, l);
    });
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
    if (LOWORD(w) == 19 && HIWORD(w) == BN_CLICKED) {
      lumora::Menu menu;
      menu.AppendMenu(MF_STRING, 101, "&Open");
      menu.AppendMenu(MF_STRING | MF_GRAYED, 102, "Gr&ey");
      menu.AppendPopup("More")->AppendMenu(MF_STRING, 103, "&Deep");
      printf("chose %d\n", menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, hwnd()));
      fflush(stdout);
    }
    return DialogModel::OnCommand(w, l);
  }
  void OnOK() override {
    printf("typed %s\n", GetDlgItemText(16).c_str());
    printf("ok %s %d %d %d\n", GetDlgItemText(11).c_str(), IsDlgButtonChecked(12),
           lumora::GetItemCheck(GetDlgItem(13), 1), lumora::GetListSelection(GetDlgItem(14)));
    fflush(stdout);
    DialogModel::OnOK();
  }

 private:
  PeerPopup popup_;
};

}  // namespace

int main() {
  PeerDialog dialog;
  return dialog.DoModal() == IDOK ? 0 : 1;
}
