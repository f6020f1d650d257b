// CLanguageCtrl: the static text that shows the selected language; a
// double click on it asks its parent for the language choice (command
// 32813).
#pragma once

#include "hub/controls/CSubclassWnd.h"

class CLanguageCtrl : public CSubclassWnd {
 public:
  static constexpr UINT kLanguageCommand = 32813;

  BOOL SubclassDlgItem(UINT id, HWND parent);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};
