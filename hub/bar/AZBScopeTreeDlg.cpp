// The search-space chooser's pop-up tree; see AZBScopeTreeDlg.h.
#include "hub/bar/AZBScopeTreeDlg.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "applib/AFolder.h"
#include "hub/bar/CPCWndZentaBar.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace {

// Every item below `first` and its following siblings, in tree order.
void Collect(HWND tree, HTREEITEM first, std::vector<HTREEITEM>* out) {
  for (HTREEITEM item = first; item != 0; item = lumora::TreeGetNextSibling(tree, item)) {
    out->push_back(item);
    Collect(tree, lumora::TreeGetChild(tree, item), out);
  }
}

}  // namespace

AZBScopeTreeDlg::AZBScopeTreeDlg(const AFolderTree* tree, ScopePopupOwner* chooser)
    : DialogModel(IDD), tree_(const_cast<AFolderTree*>(tree)), chooser_(chooser) {
  AddControl(kTreeId, "SysTreeView32");
  if (tree_ == nullptr) return;
  const long id = g_lSelectedScopeId.load();
  const ALink* link = id > 0 ? tree_->FindIndex(static_cast<uint32_t>(id)) : nullptr;
  if (!IsSelectable(link)) {
    const ALink* selected = tree_->FindSelected();
    g_lSelectedScopeId = selected != nullptr ? static_cast<long>(selected->LINKIndex()) : 0;
  }
}

AZBScopeTreeDlg::~AZBScopeTreeDlg() {
  // Deleted while its window still exists (not through its own end).
  if (hwnd() != 0) {
    g_bScopeTreeOpen = false;
    if (chooser_ != nullptr) chooser_->PopupGone(this);
  }
}

bool AZBScopeTreeDlg::IsSelectable(const ALink* link) {
  return link != nullptr && link->LINKActive() && (link->LINKType() == 1 || link->LINKType() == 2);
}

BOOL AZBScopeTreeDlg::OnInitDialog() {
  g_bScopeTreeOpen = true;
  HWND t = tree();
  images_.Create(16, 16, ILC_COLOR | ILC_MASK);
  // Bitmaps 180, 179, 173 and 175 in image order, white transparent; their
  // look is ours: plain cells.
  for (int image = kFolderClosed; image <= kClass2; ++image) {
    images_.Add(lumora::BitmapInfo{16, 16, 1, 8}, RGB(255, 255, 255));
  }
  lumora::TreeSetImageList(t, TVSIL_NORMAL, images_.GetImageCount());

  // The tree control of this window forwards its focus loss as the
  // notification a tree gives its parent.
  lumora::WindowHandler previous = lumora::SetWindowHandler(t, nullptr);
  const HWND self = hwnd();
  lumora::SetWindowHandler(t, [previous, self](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_KILLFOCUS) {
      NMHDR header{h, kTreeId, NM_KILLFOCUS};
      lumora::ScopedParam p(&header);
      SendMessage(self, WM_NOTIFY, kTreeId, p.param());
      return 0;
    }
    return previous ? previous(h, m, w, l) : DefWindowProc(h, m, w, l);
  });

  selected_ = 0;
  if (tree_ != nullptr) Fill(tree_, TVI_ROOT);
  if (selected_ != 0) {
    lumora::TreeSelectItem(t, selected_);
    for (HTREEITEM p = lumora::TreeGetParent(t, selected_); p != 0;
         p = lumora::TreeGetParent(t, p)) {
      lumora::TreeExpand(t, p, TVE_EXPAND);
      SetImage(p, kFolderOpen);
    }
  }
  RECT own{};
  GetWindowRect(hwnd(), &own);
  MoveWindow(hwnd(), own.left, own.top, kWidth, kHeight, FALSE);
  SizeToItems();
  return TRUE;
}

void AZBScopeTreeDlg::Fill(const AFolder* folder, HTREEITEM parent) {
  if (folder->IsEmpty() || !folder->LINKActive()) return;
  HWND t = tree();
  TVINSERTSTRUCT insert;
  insert.hParent = parent;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  insert.item.pszText = folder->LINKName().str();
  insert.item.iImage = insert.item.iSelectedImage = kFolderClosed;
  const HTREEITEM item = lumora::TreeInsertItem(t, insert);
  for (const ALink* child : folder->Children()) {
    if (const auto* sub = dynamic_cast<const AFolder*>(child)) {
      Fill(sub, item);
    } else if (IsSelectable(child)) {
      TVINSERTSTRUCT leaf;
      leaf.hParent = item;
      leaf.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
      leaf.item.pszText = child->LINKName().str();
      leaf.item.iImage = leaf.item.iSelectedImage = child->LINKType() == 1 ? kClass1 : kClass2;
      leaf.item.lParam = static_cast<LPARAM>(child->LINKIndex());
      const HTREEITEM added = lumora::TreeInsertItem(t, leaf);
      if (static_cast<long>(child->LINKIndex()) == g_lSelectedScopeId.load()) selected_ = added;
    }
  }
}

void AZBScopeTreeDlg::SetImage(HTREEITEM item, int image) {
  TVITEM it;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = it.iSelectedImage = image;
  lumora::TreeSetItem(tree(), it);
}

bool AZBScopeTreeDlg::IsFolderItem(HTREEITEM item) const {
  TVITEM it;
  it.mask = TVIF_IMAGE;
  it.hItem = item;
  return lumora::TreeGetItem(tree(), &it) &&
         (it.iImage == kFolderClosed || it.iImage == kFolderOpen);
}

void AZBScopeTreeDlg::SizeToItems() {
  HWND t = tree();
  RECT own{}, shown{};
  GetWindowRect(hwnd(), &own);
  GetWindowRect(t, &shown);
  std::vector<HTREEITEM> items;
  Collect(t, lumora::TreeGetRoot(t), &items);
  constexpr LONG kNone = std::numeric_limits<LONG>::min();
  LONG right = kNone;
  for (HTREEITEM item : items) {
    RECT r{};
    if (lumora::TreeGetItemRect(t, item, &r, TRUE)) right = std::max(right, shown.left + r.right);
  }
  LONG width = own.right - own.left;
  if (right != kNone) width = right + 20 - own.left;
  const LONG height = own.bottom - own.top;
  MoveWindow(hwnd(), own.left, own.top, width, height, TRUE);
  MoveWindow(t, own.left, own.top, width, height, TRUE);
}

void AZBScopeTreeDlg::OnClick() {
  HWND t = tree();
  TVHITTESTINFO hit;
  lumora::TreeHitTest(t, &hit);
  const HTREEITEM item = hit.hItem;
  const HTREEITEM first_root = lumora::TreeGetRoot(t);
  if (item == 0 || item == first_root) return;

  if (!IsFolderItem(item)) {
    // The bar may take the focus while it applies the choice, which ends
    // this pop-up: nothing of it is used after ShowSelected.
    ScopePopupOwner* chooser = chooser_;
    const HWND self = hwnd();
    g_lSelectedScopeId = static_cast<long>(lumora::TreeGetItemData(t, item));
    if (chooser != nullptr) chooser->ShowSelected();
    if (IsWindow(self)) DestroyWindow(self);
    return;
  }

  const HTREEITEM before = lumora::TreeGetSelection(t);
  const bool expand = (lumora::TreeGetItemState(t, item, TVIS_EXPANDED) & TVIS_EXPANDED) == 0;
  lumora::TreeExpand(t, item, expand ? TVE_EXPAND : TVE_COLLAPSE);
  SetImage(item, expand ? kFolderOpen : kFolderClosed);
  if (expand && lumora::TreeGetParent(t, item) == first_root) {
    std::vector<HTREEITEM> collapse;
    for (HTREEITEM other = lumora::TreeGetChild(t, first_root); other != 0;
         other = lumora::TreeGetNextSibling(t, other)) {
      if (other != item && lumora::TreeGetChild(t, other) != 0) collapse.push_back(other);
    }
    std::vector<HTREEITEM> inside;
    Collect(t, lumora::TreeGetChild(t, item), &inside);
    for (HTREEITEM in : inside) {
      if (IsFolderItem(in)) collapse.push_back(in);
    }
    for (HTREEITEM c : collapse) {
      lumora::TreeExpand(t, c, TVE_COLLAPSE);
      SetImage(c, kFolderClosed);
    }
  }
  SizeToItems();
  // Re-selecting must not open again a folder just collapsed.
  reselecting_ = true;
  lumora::TreeSelectItem(t, before);
  reselecting_ = false;
}

void AZBScopeTreeDlg::OnCancel() { DestroyWindow(hwnd()); }

LRESULT AZBScopeTreeDlg::OnNotify(UINT id, const NMHDR& header) {
  if (id != kTreeId) return 0;
  if (header.code == TVN_ITEMEXPANDING) return reselecting_ ? TRUE : FALSE;
  if (header.code == NM_CLICK) {
    OnClick();
  } else if (header.code == NM_KILLFOCUS) {
    DestroyWindow(hwnd());
  }
  return 0;
}

LRESULT AZBScopeTreeDlg::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_NCDESTROY) return DialogModel::WindowProc(message, wparam, lparam);
  DialogModel::WindowProc(message, wparam, lparam);
  g_bScopeTreeOpen = false;
  if (chooser_ != nullptr) chooser_->PopupGone(this);
  delete this;
  return 0;
}
