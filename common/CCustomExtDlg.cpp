// The converter owner question (see CCustomExtDlg.h).
#include "common/CCustomExtDlg.h"

#include <algorithm>

#include "common/messages.h"

CCustomExtDlg::CCustomExtDlg(std::string message, std::vector<std::string> names)
    : DialogModel(kDialog, tiv_cmn::CommonString(tiv_cmn::kStrConverterCaption)),
      message_(std::move(message)),
      names_(std::move(names)) {
  std::sort(names_.begin(), names_.end());
  AddControl(kMessage, "Static");
  AddControl(kLibraries, "ListBox");
  AddControl(IDOK, "Button", tiv_cmn::CommonString(tiv_cmn::kStrConverterOk));
  SetDefaultAnswer(IDOK);
}

BOOL CCustomExtDlg::OnInitDialog() {
  SetDlgItemText(kMessage, message_);
  for (const std::string& name : names_) AddItem(kLibraries, name);
  if (!names_.empty()) SetSelection(kLibraries, 0);
  choice_ = Selected();
  return TRUE;
}

std::string CCustomExtDlg::Selected() const {
  const INT line = Selection(kLibraries);
  return line >= 0 && static_cast<size_t>(line) < names_.size() ? names_[static_cast<size_t>(line)]
                                                                : std::string();
}

BOOL CCustomExtDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == kLibraries) {
    choice_ = Selected();
    return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}

void CCustomExtDlg::OnOK() {
  choice_ = Selected();
  EndDialog(IDOK);
}
