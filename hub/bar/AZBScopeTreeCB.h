// AZBScopeTreeCB: the bar's search-space chooser (control 1048), a combo
// box that shows the selected search space and, when clicked, opens the
// pop-up tree of search spaces (AZBScopeTreeDlg) instead of its own list.
//
// The selected search space is the process-wide g_lSelectedScopeId
// (CPCWndZentaBar.h). The bar hands the chooser its search tree source and
// the handler it runs whenever the choice is shown (the bar's
// SelectSearchSpace).
//
// User-interface thread only. At most one pop-up exists; the chooser owns
// no more than a pointer to it, which the pop-up clears when it goes.
#pragma once

#include <functional>

#include "applib/AFolderTree.h"
#include "hub/bar/scope_popup_owner.h"
#include "hub/controls/CSubclassWnd.h"

class AZBScopeTreeDlg;

class AZBScopeTreeCB : public CSubclassWnd, public ScopePopupOwner {
 public:
  static constexpr UINT kControlId = 1048;

  using TreeSource = std::function<const AFolderTree*()>;
  using SelectHandler = std::function<void()>;

  // The tree comes from the dispatcher library unless SetTreeSource says
  // otherwise.
  AZBScopeTreeCB();
  ~AZBScopeTreeCB() override;

  BOOL SubclassDlgItem(UINT id, HWND parent);
  void SetTreeSource(TreeSource source) { source_ = std::move(source); }
  void SetSelectHandler(SelectHandler handler) { on_select_ = std::move(handler); }

  // Chooser start (the bar's OnInitDialog): makes the selected id name a
  // selectable entry, then ShowSelected.
  void Start();
  // Shows the selected entry's name as the combo's only item when the tree
  // holds that index, then runs the select handler in every case.
  void ShowSelected() override;
  void PopupGone(const AZBScopeTreeDlg* popup) override {
    if (m_pDlg == popup) m_pDlg = nullptr;
  }

  // Opens the pop-up below the combo box, or above it when it would reach
  // the bottom of the work area. FALSE when it could not be made.
  BOOL OpenPopup();
  void ClosePopup();
  AZBScopeTreeDlg* GetPopup() const { return m_pDlg; }

  const AFolderTree* Tree() const { return source_ ? source_() : nullptr; }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  TreeSource source_;
  SelectHandler on_select_;
  AZBScopeTreeDlg* m_pDlg = nullptr;
};
