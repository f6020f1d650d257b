// CChkBoxTreeCtrl: a tree control whose items carry a three-state check
// box. An item's selection value lives in its state-image bits (0xF000) as
// value + 1: 0 unchecked, 1 checked, 2 partly checked (some of the items
// below it are checked). A click on a box checks or clears the item and
// everything below it; the items above then show whether all, none or
// some of their children are checked.
//
// The control works on a tree window that its owner attaches; the owner
// passes the tree's clicks (NM_CLICK) to OnClick.
#pragma once

#include <vector>

#include "applib/export.h"
#include "platform/controls/tree_control.h"
#include "platform/mfc/CStringArray.h"
#include "platform/win_types.h"

class TIVLIB_EXPORT CChkBoxTreeCtrl {
 public:
  // The box images: bitmap 132, four images of 16 x 16 (image 0 unused,
  // then unchecked, checked, partly checked).
  static constexpr UINT kBoxBitmap = 132;
  static constexpr INT kBoxImages = 4;

  CChkBoxTreeCtrl() = default;
  virtual ~CChkBoxTreeCtrl() = default;
  CChkBoxTreeCtrl(const CChkBoxTreeCtrl&) = delete;
  CChkBoxTreeCtrl& operator=(const CChkBoxTreeCtrl&) = delete;

  void Attach(HWND tree) { hwnd_ = tree; }
  HWND hwnd() const { return hwnd_; }

  // Makes the box images the tree's state images.
  void SetupImages();
  // Inserts the item with its box showing `value` (0 to 2).
  HTREEITEM InsertItem(TVINSERTSTRUCT* insert, int value);
  int GetItemSelection(HTREEITEM item) const;
  void SetItemSelection(HTREEITEM item, int value);

  // The data word of every checked item that is not a folder descended
  // into (a checked or partly checked item with children).
  void GetSelectedNodes(std::vector<DWORD>& out) const;
  // The same items as paths: "\" + the texts of the folders above, each
  // followed by "\", + the item's text, so a checked child C of a root R
  // gives "\\R\C".
  void GetSelectedNodes(CStringArray& out) const;

  // The tree's click: only a hit on a box counts. Returns 0.
  LRESULT OnClick();

 protected:
  // Gives the parents of `item`, up to the root, the value their children
  // show.
  virtual void UpdateParents(HTREEITEM item);
  // Gives `value` to `first` and its following siblings (up to `stop`) and
  // to everything below them.
  virtual void UpdateChildren(HTREEITEM first, HTREEITEM stop, int value);

 private:
  void Collect(HTREEITEM first, std::vector<DWORD>* words, CStringArray* paths,
               const std::string& path) const;

  HWND hwnd_ = 0;
};
