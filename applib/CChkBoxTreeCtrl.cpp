// The check-box tree; see CChkBoxTreeCtrl.h.
#include "applib/CChkBoxTreeCtrl.h"

void CChkBoxTreeCtrl::SetupImages() { lumora::TreeSetImageList(hwnd_, TVSIL_STATE, kBoxImages); }

HTREEITEM CChkBoxTreeCtrl::InsertItem(TVINSERTSTRUCT* insert, int value) {
  insert->item.mask |= TVIF_STATE;
  insert->item.stateMask |= TVIS_STATEIMAGEMASK;
  insert->item.state = (insert->item.state & ~TVIS_STATEIMAGEMASK) |
                       INDEXTOSTATEIMAGEMASK(static_cast<UINT>(value + 1));
  return lumora::TreeInsertItem(hwnd_, *insert);
}

int CChkBoxTreeCtrl::GetItemSelection(HTREEITEM item) const {
  return static_cast<int>(lumora::TreeGetItemState(hwnd_, item, TVIS_STATEIMAGEMASK) >> 12) - 1;
}

void CChkBoxTreeCtrl::SetItemSelection(HTREEITEM item, int value) {
  TVITEM it;
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.stateMask = TVIS_STATEIMAGEMASK;
  it.state = INDEXTOSTATEIMAGEMASK(static_cast<UINT>(value + 1));
  lumora::TreeSetItem(hwnd_, it);
}

LRESULT CChkBoxTreeCtrl::OnClick() {
  TVHITTESTINFO hit;
  lumora::TreeHitTest(hwnd_, &hit);
  if (hit.hItem == 0 || (hit.flags & TVHT_ONITEMSTATEICON) == 0) return 0;
  int value = GetItemSelection(hit.hItem);
  if (value == 0)
    value = 1;
  else if (value == 1 || value == 2)
    value = 0;
  SetItemSelection(hit.hItem, value);
  if (lumora::TreeGetChild(hwnd_, hit.hItem) != 0) UpdateChildren(hit.hItem, hit.hItem, value);
  if (lumora::TreeGetParent(hwnd_, hit.hItem) != 0) UpdateParents(hit.hItem);
  return 0;
}

void CChkBoxTreeCtrl::UpdateChildren(HTREEITEM first, HTREEITEM stop, int value) {
  for (HTREEITEM item = first; item != 0; item = lumora::TreeGetNextSibling(hwnd_, item)) {
    HTREEITEM child = lumora::TreeGetChild(hwnd_, item);
    if (child != 0) UpdateChildren(child, 0, value);
    if (item == stop) return;
    SetItemSelection(item, value);
  }
}

void CChkBoxTreeCtrl::UpdateParents(HTREEITEM item) {
  for (HTREEITEM parent = lumora::TreeGetParent(hwnd_, item); parent != 0;
       parent = lumora::TreeGetParent(hwnd_, parent)) {
    int kind = -1;
    int value = 0;
    bool mixed = false;
    for (HTREEITEM child = lumora::TreeGetChild(hwnd_, parent); child != 0;
         child = lumora::TreeGetNextSibling(hwnd_, child)) {
      const int v = GetItemSelection(child);
      if (kind < 0 && v != 2) kind = v;
      if (v == 2 || v != kind) {
        mixed = true;
        break;
      }
      value = v;
    }
    SetItemSelection(parent, mixed ? 2 : value);
  }
}

void CChkBoxTreeCtrl::Collect(HTREEITEM first, std::vector<DWORD>* words, CStringArray* paths,
                              const std::string& path) const {
  for (HTREEITEM item = first; item != 0; item = lumora::TreeGetNextSibling(hwnd_, item)) {
    const int value = GetItemSelection(item);
    const HTREEITEM child = lumora::TreeGetChild(hwnd_, item);
    if (child != 0 && value != 0) {
      Collect(child, words, paths, path + "\\" + lumora::TreeGetItemText(hwnd_, item));
    } else if (value == 1) {
      if (words) words->push_back(static_cast<DWORD>(lumora::TreeGetItemData(hwnd_, item)));
      if (paths) paths->Add(CString(path + "\\" + lumora::TreeGetItemText(hwnd_, item)));
    }
  }
}

void CChkBoxTreeCtrl::GetSelectedNodes(std::vector<DWORD>& out) const {
  out.clear();
  Collect(lumora::TreeGetRoot(hwnd_), &out, nullptr, "");
}

void CChkBoxTreeCtrl::GetSelectedNodes(CStringArray& out) const {
  out.RemoveAll();
  Collect(lumora::TreeGetRoot(hwnd_), nullptr, &out, "\\");
}
