// Context-help bases: a dialog, a property page and a property sheet that
// answer F1 (WM_HELP) and a right click (WM_CONTEXTMENU) from the common
// library's help file (GetHelpFilePath). A dialog or page gives its table of
// (control id, topic) pairs, ended by a pair of zeros, through GetHelpIDs;
// the sheet passes both messages on to its active page, and its Help button
// (IDHELP) opens the help file's contents (HELP_FINDER).
#pragma once

#include "common/export.h"
#include "platform/dialog.h"
#include "platform/property_sheet.h"

class TIV_CMN_EXPORT CContextHelpDialog : public lumora::DialogModel {
 public:
  explicit CContextHelpDialog(UINT template_id = 0) : DialogModel(template_id) {}

 protected:
  // Runs the base and returns TRUE, so the first control gets the focus.
  BOOL OnInitDialog() override;
  virtual const DWORD* GetHelpIDs() = 0;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

class TIV_CMN_EXPORT CCSPropertyPage : public lumora::PropertyPageModel {
 public:
  CCSPropertyPage(UINT template_id, std::string caption)
      : PropertyPageModel(template_id, std::move(caption)) {}

 protected:
  virtual const DWORD* GetHelpIDs() = 0;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

class TIV_CMN_EXPORT CContextHelpPropertySheet : public lumora::PropertySheetModel {
 public:
  CContextHelpPropertySheet(std::string caption, UINT first_page = 0);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};
