// The headless property sheet: page changes and the OK, Cancel and Apply
// buttons.
#include "platform/property_sheet.h"

#include "platform/window.h"

namespace lumora {

bool PropertySheetModel::MakePage(PropertyPageModel* page) {
  if (page->hwnd() != 0) return true;
  return page->Create(hwnd(), true);
}

BOOL PropertySheetModel::OnInitDialog() {
  active_ = -1;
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
  return true;
}

bool PropertySheetModel::PressTab(int index) {
  if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return false;
  if (index == active_) return true;
  if (!OnTabChanging(index)) return false;
  return SetActivePage(index);
}

bool PropertySheetModel::PressOK() {
  if (active_ >= 0 && !pages_[active_]->OnKillActive()) return false;
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0 && !p->OnApply()) return false;
  }
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0) p->RunOK();
  }
  EndDialog(IDOK);
  return true;
}

void PropertySheetModel::PressCancel() {
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0) p->RunCancel();
  }
  EndDialog(IDCANCEL);
}

bool PropertySheetModel::PressApply() {
  if (active_ >= 0 && !pages_[active_]->OnKillActive()) return false;
  for (PropertyPageModel* p : pages_) {
    if (p->hwnd() != 0 && !p->OnApply()) return false;
  }
  return true;
}

}  // namespace lumora
