// AZBPropertyPage: the bar's settings page (dialog 129, tab "Trovix"), an
// options-page plug-in page. It shows gZBConfigInfoData; OK writes the
// page's values through SetAllConfigData, Cancel writes nothing. A person
// types at most 3 characters into the percentage field. A
// sentences count that is not above 0 becomes 5, a percentage outside 1 to
// 100 becomes 20, whenever the page is left or OK is pressed.
#pragma once

#include "common/context_help.h"
#include "toolbar/settings/export.h"

inline constexpr char kZBPageTitle[] = "Trovix";

class TIV_ZB_EXPORT AZBPropertyPage : public CCSPropertyPage {
 public:
  AZBPropertyPage();
  const char* ClassName() const override { return "AZBPropertyPage"; }

  BOOL OnKillActive() override;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override;
  const DWORD* GetHelpIDs() override;

 private:
  void TakeControlValues();
  void ShowSummaryGroups();
  void ShowLocationGroups();

  int location_ = -1;
  int indexing_ = -1;
  int attached_ = -1;
  int display_ = -1;
  int summarize_ = -1;
  int desktop_ = -1;
  int auto_hide_ = 0;
  int start_zenta_bar_ = 0;
  int sentences_ = 0;
  int percent_ = 0;
};
