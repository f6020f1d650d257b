// CAboutDlg (dialog 131, "About StaticInstall"): the program's name and
// version line, OK. Opened from the installer's system menu.
#pragma once

#include "platform/controls/dialog.h"

inline constexpr UINT kIdmAboutBox = 16;  // system menu commands 16 to 31

class CAboutDlg : public lumora::DialogModel {
 public:
  CAboutDlg();
};
