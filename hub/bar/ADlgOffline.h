// ADlgOffline: the notice that the browser may block local searches while
// offline. The search command shows it modally and then reads whether
// "Don't show this dialog again" was ticked and whether it was left through
// Help (which opens the product help at "Offline").
#pragma once

#include "platform/controls/dialog.h"

class ADlgOffline : public lumora::DialogModel {
 public:
  static constexpr UINT kTemplate = 207;
  static constexpr UINT kDontShow = 1074;
  static constexpr UINT kHelp = 1072;
  static constexpr UINT kText = 1073;
  static const char kNotice[];  // string 602

  ADlgOffline();

  int dont_show() const { return dont_show_; }
  bool help_shown() const { return help_shown_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;

 private:
  int dont_show_ = 0;
  bool help_shown_ = false;
};
