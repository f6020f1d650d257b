// The "Update Completed" dialog; see AUpgradeCompleteDlg.h.
#include "install/ins/AUpgradeCompleteDlg.h"

#include "platform/controls/controls.h"

AUpgradeCompleteDlg::AUpgradeCompleteDlg(std::string text, bool offer_notes)
    : lumora::DialogModel(130, "Update Completed"),
      text_(std::move(text)),
      offer_notes_(offer_notes) {
  AddControl(kIdcUpdatedText, "Static");
  AddControl(kIdcDisplayNotes, "Button", "Display Update Notes");
  AddControl(IDOK, "Button", "OK");
  SetDefaultAnswer(IDOK);  // nothing drawn: OK with the box as it stands
}

BOOL AUpgradeCompleteDlg::OnInitDialog() {
  SetDlgItemText(kIdcUpdatedText, text_);
  CheckDlgButton(kIdcDisplayNotes, 0);
  ShowControl(kIdcDisplayNotes, offer_notes_);
  return TRUE;
}

void AUpgradeCompleteDlg::OnOK() {
  notes_wanted_ = offer_notes_ && IsDlgButtonChecked(kIdcDisplayNotes) != 0;
  EndDialog(IDOK);
}
