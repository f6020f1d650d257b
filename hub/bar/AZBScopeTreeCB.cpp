// The bar's search-space chooser; see AZBScopeTreeCB.h.
#include "hub/bar/AZBScopeTreeCB.h"

#include "dispatcher/AUseDispatcher.h"
#include "hub/bar/AZBScopeTreeDlg.h"
#include "hub/bar/CPCWndZentaBar.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"

AZBScopeTreeCB::AZBScopeTreeCB() : source_([] { return AUseDispatcher().GetScopeTree(); }) {}

AZBScopeTreeCB::~AZBScopeTreeCB() { ClosePopup(); }

BOOL AZBScopeTreeCB::SubclassDlgItem(UINT id, HWND parent) {
  return HookWindow(::GetDlgItem(parent, static_cast<INT>(id)));
}

void AZBScopeTreeCB::Start() {
  {
    // Only its construction matters: it settles the selected id.
    AZBScopeTreeDlg probe(Tree(), this);
  }
  ShowSelected();
}

void AZBScopeTreeCB::ShowSelected() {
  const AFolderTree* tree = Tree();
  const long id = g_lSelectedScopeId.load();
  if (id > 0 && tree != nullptr) {
    const ALink* link = const_cast<AFolderTree*>(tree)->FindIndex(static_cast<uint32_t>(id));
    if (link != nullptr && m_hWnd != 0) {
      lumora::ResetList(m_hWnd);
      lumora::AddListItem(m_hWnd, link->LINKName().str());
      lumora::SetListSelection(m_hWnd, 0);
      SetWindowText(m_hWnd, link->LINKName());
    }
  }
  if (on_select_) on_select_();
}

BOOL AZBScopeTreeCB::OpenPopup() {
  if (m_pDlg != nullptr) return TRUE;
  if (m_hWnd == 0) return FALSE;
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  auto* dlg = new AZBScopeTreeDlg(Tree(), this);
  m_pDlg = dlg;
  if (!dlg->Create(m_hWnd, true)) {
    m_pDlg = nullptr;
    delete dlg;
    return FALSE;
  }
  RECT combo{}, own{};
  GetWindowRect(m_hWnd, &combo);
  GetWindowRect(dlg->hwnd(), &own);
  const LONG width = own.right - own.left;
  const LONG height = own.bottom - own.top;
  const LONG top = combo.bottom + height >= work.bottom ? combo.top - height : combo.bottom;
  MoveWindow(dlg->hwnd(), combo.left, top, width, height, TRUE);
  MoveWindow(dlg->tree(), combo.left, top, width, height, TRUE);
  ShowWindow(dlg->hwnd(), SW_SHOW);
  SetFocus(dlg->tree());
  return TRUE;
}

void AZBScopeTreeCB::ClosePopup() {
  if (m_pDlg == nullptr) return;
  AZBScopeTreeDlg* dlg = m_pDlg;
  if (dlg->hwnd() != 0) {
    DestroyWindow(dlg->hwnd());  // its end deletes it and clears m_pDlg
  } else {
    m_pDlg = nullptr;
    delete dlg;
  }
}

LRESULT AZBScopeTreeCB::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The pop-up stands in for the combo's own list.
      OpenPopup();
      return 0;
    case WM_MOUSEACTIVATE:
      if (m_pDlg != nullptr) {
        ClosePopup();
        return MA_NOACTIVATEANDEAT;
      }
      break;
    default:
      break;
  }
  return CSubclassWnd::WindowProc(message, wparam, lparam);
}
