// CCustomExtDlg (dialog 9993, "Select DLL for File Extension"): asks which
// of several converter libraries is to own a file extension. The message
// (9994) names the extension; the list (9995) holds the libraries' names,
// sorted, the first selected. OK takes the selected name; the window's
// close command is ignored. Nobody watching, the dialog ends as OK does, so
// the preselected (first by name) library is the choice.
#pragma once

#include <string>
#include <vector>

#include "common/export.h"
#include "platform/controls/dialog.h"

class TIV_CMN_EXPORT CCustomExtDlg : public lumora::DialogModel {
 public:
  static constexpr UINT kDialog = 9993;
  static constexpr UINT kMessage = 9994;
  static constexpr UINT kLibraries = 9995;

  // `names` need not be sorted.
  CCustomExtDlg(std::string message, std::vector<std::string> names);

  // The name chosen when the dialog ended with OK, else "".
  std::string Choice() const { return result() == IDOK ? choice_ : std::string(); }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override;
  void OnCancel() override {}

 private:
  // The selected line's name, "" when none is selected.
  std::string Selected() const;

  std::string message_;
  std::vector<std::string> names_;
  std::string choice_;
};
