// Context-help bases: a dialog, a property page and a property sheet that
// answer F1 (WM_HELP) and a right click (WM_CONTEXTMENU) from the common
// library's help file (GetHelpFilePath). A dialog or page gives its table of
// (control id, topic) pairs, ended by a pair of zeros, through GetHelpIDs;
// the sheet passes both messages on to its active page, and its Help button
// (IDHELP) opens the help file's contents (HELP_FINDER).
#pragma once

#include <string>

#include "common/export.h"
#include "platform/controls/dialog.h"
#include "platform/controls/property_sheet.h"

// The constructors' `parent` is the window DoModal runs over when it is
// given none. A template given by name keeps the name for drivers and logs
// (template id 0).
class TIV_CMN_EXPORT CContextHelpDialog : public lumora::DialogModel {
 public:
  CContextHelpDialog() : DialogModel(0) {}
  explicit CContextHelpDialog(UINT template_id, HWND parent = 0, std::string title = {});
  CContextHelpDialog(const char* template_name, HWND parent);
  const std::string& template_name() const { return template_name_; }

 protected:
  // Runs the base and returns TRUE, so the first control gets the focus.
  BOOL OnInitDialog() override;
  virtual const DWORD* GetHelpIDs() = 0;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  std::string template_name_;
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
  CContextHelpPropertySheet(std::string caption, HWND parent, UINT first_page);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};
