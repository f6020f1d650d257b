// The about box; see CAboutDlg.h.
#include "install/ins/CAboutDlg.h"

CAboutDlg::CAboutDlg() : lumora::DialogModel(131, "About StaticInstall") {
  AddControl(1000, "Static", "StaticInstall Version 1.0");
  AddControl(IDOK, "Button", "OK");
  SetDefaultAnswer(IDOK);
}
