// AUpgradeCompleteDlg (dialog 130, "Update Completed"): tells the new
// version and, when offered, lets the user ask for the update notes with
// check box 1004 (unchecked at the start, hidden when not offered).
#pragma once

#include <string>

#include "platform/controls/dialog.h"

inline constexpr UINT kIdcUpdatedText = 1005;
inline constexpr UINT kIdcDisplayNotes = 1004;

class AUpgradeCompleteDlg : public lumora::DialogModel {
 public:
  AUpgradeCompleteDlg(std::string text, bool offer_notes);

  // True when the dialog ended with OK and the box checked.
  bool notes_wanted() const { return notes_wanted_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string text_;
  bool offer_notes_;
  bool notes_wanted_ = false;
};
