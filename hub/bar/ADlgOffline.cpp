// The notice that the browser may block local searches offline; see ADlgOffline.h.
#include "hub/bar/ADlgOffline.h"

#include <string>

#include "common/common_library.h"
#include "platform/controls/help.h"

const char ADlgOffline::kNotice[] =
    "Lumora Trovix has detected that your browser may not currently allow local searches when "
    "you are not connected to the Internet.\n\nIn order to find out how to configure your "
    "browser to prevent this problem, please click the Help button.";

ADlgOffline::ADlgOffline() : DialogModel(kTemplate, "Lumora Trovix ") {
  AddControl(kText, "Static", kNotice);
  AddControl(kDontShow, "Button", "Don't show this dialog again");
  AddControl(IDOK, "Button", "OK");
  AddControl(kHelp, "Button", "Help");
  SetDefaultAnswer(IDOK);
}

BOOL ADlgOffline::OnInitDialog() {
  CheckDlgButton(kDontShow, dont_show_);
  return TRUE;
}

void ADlgOffline::OnOK() {
  dont_show_ = IsDlgButtonChecked(kDontShow);
  EndDialog(IDOK);
}

BOOL ADlgOffline::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == kHelp) {
    WinHelp(hwnd(), GetHelpFilePath(), HELP_KEY, std::string("Offline"));
    help_shown_ = true;
    OnOK();
    return TRUE;
  }
  return DialogModel::OnCommand(wparam, lparam);
}
