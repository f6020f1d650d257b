// AZBScopeTreeDlg: the chooser's pop-up, a borderless dialog holding the
// tree of search spaces. Folders that are active and not empty show with
// images 0 (collapsed) and 1 (expanded); selectable entries (active, of
// identifier class 1 or 2) show with image 2 or 3 and carry their index as
// item data. Nothing else of the search tree shows.
//
// The pop-up is made on the heap by the chooser. While its window exists
// the process-wide tree-open flag is set; when the window is gone the
// pop-up clears the flag and the chooser's pointer to it and deletes
// itself. The search tree is only read; the choice goes to the process-wide
// selected id, never back into the tree.
//
// User-interface thread only.
#pragma once

#include "applib/AFolderTree.h"
#include "hub/bar/scope_popup_owner.h"
#include "platform/controls/dialog.h"
#include "platform/controls/tree_control.h"
#include "platform/windows/gdi.h"

class AZBScopeTreeDlg : public lumora::DialogModel {
 public:
  static constexpr UINT IDD = 189;
  static constexpr UINT kTreeId = 1042;
  // The pop-up's own size before it is fitted to the items.
  static constexpr LONG kWidth = 180;
  static constexpr LONG kHeight = 240;
  // Images of the tree, in this order, from bitmaps 180, 179, 173, 175.
  enum Image { kFolderClosed = 0, kFolderOpen = 1, kClass1 = 2, kClass2 = 3 };

  // Made over `tree` (may be null: an empty pop-up). Replaces a selected id
  // that names no selectable entry by the index of the tree's selected
  // entry (0 when it has none).
  AZBScopeTreeDlg(const AFolderTree* tree, ScopePopupOwner* chooser);
  ~AZBScopeTreeDlg() override;

  // An active entry of identifier class 1 or 2.
  static bool IsSelectable(const ALink* link);

  HWND tree() const { return GetDlgItem(kTreeId); }
  const lumora::ImageList& images() const { return images_; }

 protected:
  BOOL OnInitDialog() override;
  // Escape destroys the pop-up.
  void OnCancel() override;
  LRESULT OnNotify(UINT id, const NMHDR& header) override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void Fill(const AFolder* folder, HTREEITEM parent);
  void SetImage(HTREEITEM item, int image);
  void SizeToItems();
  void OnClick();
  bool IsFolderItem(HTREEITEM item) const;

  AFolderTree* tree_;  // read only; the folder walks are not const
  ScopePopupOwner* chooser_;
  lumora::ImageList images_;
  HTREEITEM selected_ = 0;  // the item of the selected id
  // Set while a click re-selects the item selected before it: the tree
  // then refuses to expand anything.
  bool reselecting_ = false;
};
