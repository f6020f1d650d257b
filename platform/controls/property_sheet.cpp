// The headless property sheet: page changes and the OK, Cancel and Apply
// buttons.
#include "platform/controls/property_sheet.h"

#include "platform/controls/controls.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace lumora {

PropertySheetModel::PropertySheetModel(std::string title) : DialogModel(0, std::move(title)) {
  AddControl(kSheetTabControl, "SysTabControl32");
  AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
  AddControl(IDCANCEL, "Button", "Cancel");
  AddControl(kSheetApply, "Button", "&Apply");
}

void PropertySheetModel::SyncTabs() {
  HWND tabs = GetDlgItem(kSheetTabControl);
  if (tabs == 0) return;
  ResetList(tabs);
  for (PropertyPageModel* p : pages_) AddListItem(tabs, p->title());
  SetListSelection(tabs, active_);
}

LRESULT PropertySheetModel::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NOTIFY && wparam == kSheetTabControl) {
    const auto* header = static_cast<const NMHDR*>(ParamToPointer(lparam));
    if (header != nullptr && header->code == TCN_SELCHANGE) {
      PressTab(GetListSelection(GetDlgItem(kSheetTabControl)));
      SyncTabs();  // a refused change shows the page that stays
      return 0;
    }
    if (header != nullptr && header->code == TCN_SELCHANGING) return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == kSheetApply && HIWORD(wparam) == BN_CLICKED) {
    PressApply();
    return 0;
  }
  return DialogModel::WindowProc(message, wparam, lparam);
}

bool PropertySheetModel::MakePage(PropertyPageModel* page) {
  if (page->hwnd() != 0) return true;
  return page->Create(hwnd(), true);
}

BOOL PropertySheetModel::OnInitDialog() {
  active_ = -1;
  if (!apply_button_) {
    ShowControl(kSheetApply, false);
    EnableControl(kSheetApply, false);
  }
  SyncTabs();
  if (!pages_.empty()) {
    const int first = start_ >= 0 && static_cast<size_t>(start_) < pages_.size() ? start_ : 0;
    if (!SetActivePage(first) && first != 0) SetActivePage(0);
  }
  return TRUE;
}

bool PropertySheetModel::SetActivePage(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return false;
  if (index == active_) return true;
  PropertyPageModel* current = active_ >= 0 ? pages_[active_] : nullptr;
  if (current != nullptr && !current->OnKillActive()) return false;
  PropertyPageModel* next = pages_[index];
  if (!MakePage(next) || !next->OnSetActive()) return false;
  if (current != nullptr) ShowWindow(current->hwnd(), SW_HIDE);
  ShowWindow(next->hwnd(), SW_SHOW);
  active_ = index;
  SyncTabs();
  return true;
}

bool PropertySheetModel::PressTab(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return false;
  if (index == active_) return true;
  if (!OnTabChanging(index)) return false;
  return SetActivePage(index);
}

bool PropertySheetModel::ApplyPages() {
  if (active_ >= 0 && !pages_[active_]->OnKillActive()) return false;
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0 && !p->OnApply()) return false;
  }
  return true;
}

bool PropertySheetModel::PressOK() {
  if (!ApplyPages()) return false;
  EndDialog(IDOK);
  return true;
}

void PropertySheetModel::PressCancel() {
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0) p->RunCancel();
  }
  EndDialog(IDCANCEL);
}

bool PropertySheetModel::PressApply() { return apply_button_ && ApplyPages(); }

}  // namespace lumora
