// ScopePopupOwner: what the search-space pop-up (AZBScopeTreeDlg) calls
// back on the chooser that opened it. The chooser makes the pop-up and the
// pop-up reports to the chooser only through this face, so neither stands
// on the other.
//
// User-interface thread only.
#pragma once

class AZBScopeTreeDlg;

class ScopePopupOwner {
 public:
  // Shows the newly chosen search space.
  virtual void ShowSelected() = 0;
  // `popup` is going; an owner holding it lets it go.
  virtual void PopupGone(const AZBScopeTreeDlg* popup) = 0;

 protected:
  ~ScopePopupOwner() = default;
};
