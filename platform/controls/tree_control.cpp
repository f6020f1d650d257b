// Tree control models; see tree_control.h. Every tree lives in one map by
// window handle under g_trees_mu, with the window's record it was made for:
// a handle whose window is gone, or now names another window, has no tree.
// Lock order: g_trees_mu, then the windows' lock.
#include "platform/controls/tree_control.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

struct Node {
  HTREEITEM parent = 0;  // 0: a root item
  std::vector<HTREEITEM> children;
  UINT state = 0;
  std::string text;
  INT image = 0;
  INT selected_image = 0;
  LPARAM data = 0;
};

struct Tree {
  std::weak_ptr<internal::WindowRecord> window;
  std::map<HTREEITEM, Node> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM next = 1;
  HTREEITEM selection = 0;
  INT normal_images = 0;
  INT state_images = 0;
  TVHITTESTINFO pointer;
};

std::mutex g_trees_mu;
std::map<HWND, Tree>* g_trees = new std::map<HWND, Tree>;  // guarded by g_trees_mu

// The tree of `hwnd`, made on first use; null when hwnd is no window of
// this process. REQUIRES: g_trees_mu held.
Tree* Find(HWND hwnd, bool make) {
  const std::shared_ptr<internal::WindowRecord> record = internal::FindRecord(hwnd);
  auto it = g_trees->find(hwnd);
  if (it != g_trees->end() && (record == nullptr || it->second.window.lock() != record)) {
    g_trees->erase(it);
    it = g_trees->end();
  }
  if (it != g_trees->end()) return &it->second;
  if (!make || record == nullptr) return nullptr;
  for (auto i = g_trees->begin(); i != g_trees->end();) {
    i = i->second.window.expired() ? g_trees->erase(i) : std::next(i);
  }
  Tree& t = (*g_trees)[hwnd];
  t.window = record;
  return &t;
}

Node* FindNode(Tree* t, HTREEITEM item) {
  if (t == nullptr) return nullptr;
  auto it = t->nodes.find(item);
  return it == t->nodes.end() ? nullptr : &it->second;
}

std::vector<HTREEITEM>& Siblings(Tree& t, HTREEITEM parent) {
  return parent == 0 ? t.roots : t.nodes[parent].children;
}

void Erase(Tree& t, HTREEITEM item) {
  Node& n = t.nodes[item];
  for (HTREEITEM child : std::vector<HTREEITEM>(n.children)) Erase(t, child);
  if (t.selection == item) t.selection = 0;
  t.nodes.erase(item);
}

void Apply(Node& n, const TVITEM& item) {
  if (item.mask & TVIF_TEXT) n.text = item.pszText;
  if (item.mask & TVIF_IMAGE) n.image = item.iImage;
  if (item.mask & TVIF_SELECTEDIMAGE) n.selected_image = item.iSelectedImage;
  if (item.mask & TVIF_PARAM) n.data = item.lParam;
  if (item.mask & TVIF_STATE) n.state = (n.state & ~item.stateMask) | (item.state & item.stateMask);
}

}  // namespace

HTREEITEM TreeInsertItem(HWND tree, const TVINSERTSTRUCT& insert) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, true);
  if (t == nullptr) return 0;
  const HTREEITEM parent = insert.hParent == TVI_ROOT ? 0 : insert.hParent;
  if (parent != 0 && FindNode(t, parent) == nullptr) return 0;
  const HTREEITEM item = t->next++;
  Node n;
  n.parent = parent;
  TVITEM fields = insert.item;
  if ((fields.mask & TVIF_STATE) && fields.stateMask == 0) fields.stateMask = ~0u;
  Apply(n, fields);
  t->nodes[item] = n;
  std::vector<HTREEITEM>& siblings = Siblings(*t, parent);
  auto at = siblings.end();
  if (insert.hInsertAfter == TVI_FIRST) {
    at = siblings.begin();
  } else if (insert.hInsertAfter != TVI_LAST) {
    auto after = std::find(siblings.begin(), siblings.end(), insert.hInsertAfter);
    if (after != siblings.end()) at = after + 1;
  }
  siblings.insert(at, item);
  return item;
}

bool TreeDeleteItem(HWND tree, HTREEITEM item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  Node* n = FindNode(t, item);
  if (n == nullptr) return false;
  std::vector<HTREEITEM>& siblings = Siblings(*t, n->parent);
  siblings.erase(std::find(siblings.begin(), siblings.end(), item));
  Erase(*t, item);
  return true;
}

void TreeDeleteAllItems(HWND tree) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  if (t == nullptr) return;
  t->nodes.clear();
  t->roots.clear();
  t->selection = 0;
}

HTREEITEM TreeGetRoot(HWND tree) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  return t == nullptr || t->roots.empty() ? 0 : t->roots.front();
}

HTREEITEM TreeGetChild(HWND tree, HTREEITEM item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Node* n = FindNode(Find(tree, false), item);
  return n == nullptr || n->children.empty() ? 0 : n->children.front();
}

HTREEITEM TreeGetNextSibling(HWND tree, HTREEITEM item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  Node* n = FindNode(t, item);
  if (n == nullptr) return 0;
  std::vector<HTREEITEM>& siblings = Siblings(*t, n->parent);
  auto it = std::find(siblings.begin(), siblings.end(), item);
  return it == siblings.end() || it + 1 == siblings.end() ? 0 : *(it + 1);
}

HTREEITEM TreeGetParent(HWND tree, HTREEITEM item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Node* n = FindNode(Find(tree, false), item);
  return n == nullptr ? 0 : n->parent;
}

bool TreeGetItem(HWND tree, TVITEM* item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Node* n = FindNode(Find(tree, false), item->hItem);
  if (n == nullptr) return false;
  if (item->mask & TVIF_TEXT) item->pszText = n->text;
  if (item->mask & TVIF_IMAGE) item->iImage = n->image;
  if (item->mask & TVIF_SELECTEDIMAGE) item->iSelectedImage = n->selected_image;
  if (item->mask & TVIF_PARAM) item->lParam = n->data;
  if (item->mask & TVIF_STATE) item->state = n->state & item->stateMask;
  return true;
}

bool TreeSetItem(HWND tree, const TVITEM& item) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Node* n = FindNode(Find(tree, false), item.hItem);
  if (n == nullptr) return false;
  Apply(*n, item);
  return true;
}

UINT TreeGetItemState(HWND tree, HTREEITEM item, UINT mask) {
  TVITEM it;
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.stateMask = mask;
  return TreeGetItem(tree, &it) ? it.state : 0;
}

std::string TreeGetItemText(HWND tree, HTREEITEM item) {
  TVITEM it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  return TreeGetItem(tree, &it) ? it.pszText : std::string();
}

LPARAM TreeGetItemData(HWND tree, HTREEITEM item) {
  TVITEM it;
  it.mask = TVIF_PARAM;
  it.hItem = item;
  return TreeGetItem(tree, &it) ? it.lParam : 0;
}

bool TreeExpand(HWND tree, HTREEITEM item, UINT code) {
  TVITEM it;
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.stateMask = TVIS_EXPANDED;
  it.state = code == TVE_EXPAND ? TVIS_EXPANDED : 0;
  return (code == TVE_EXPAND || code == TVE_COLLAPSE) && TreeSetItem(tree, it);
}

bool TreeSelectItem(HWND tree, HTREEITEM item) {
  // The collapsed ancestors, outermost first, read under the lock; the
  // parent is asked about each without it, since its handler may call
  // back into the tree.
  std::vector<HTREEITEM> collapsed;
  {
    std::lock_guard<std::mutex> lock(g_trees_mu);
    Tree* t = Find(tree, false);
    if (t == nullptr || (item != 0 && FindNode(t, item) == nullptr)) return false;
    t->selection = item;
    for (const Node* n = item != 0 ? FindNode(t, item) : nullptr; n != nullptr && n->parent != 0;) {
      const HTREEITEM parent = n->parent;
      n = FindNode(t, parent);
      if (n != nullptr && (n->state & TVIS_EXPANDED) == 0)
        collapsed.insert(collapsed.begin(), parent);
    }
  }
  const HWND owner = GetParent(tree);
  for (HTREEITEM ancestor : collapsed) {
    NMTREEVIEW notice;
    notice.hdr = NMHDR{tree, static_cast<UINT>(GetDlgCtrlID(tree)), TVN_ITEMEXPANDING};
    notice.action = TVE_EXPAND;
    notice.itemNew.hItem = ancestor;
    LRESULT refused = 0;
    if (owner != 0) {
      ScopedParam token(&notice);
      refused = SendMessage(owner, WM_NOTIFY, notice.hdr.idFrom, token.param());
    }
    if (refused == 0) TreeExpand(tree, ancestor, TVE_EXPAND);
  }
  return true;
}

HTREEITEM TreeGetSelection(HWND tree) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  return t == nullptr ? 0 : t->selection;
}

INT TreeSetImageList(HWND tree, INT which, INT image_count) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, true);
  if (t == nullptr) return 0;
  INT& slot = which == TVSIL_STATE ? t->state_images : t->normal_images;
  const INT previous = slot;
  slot = image_count;
  return previous;
}

INT TreeGetImageList(HWND tree, INT which) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  if (t == nullptr) return 0;
  return which == TVSIL_STATE ? t->state_images : t->normal_images;
}

BOOL TreeGetItemRect(HWND tree, HTREEITEM item, RECT* rect, BOOL text_only) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  if (FindNode(t, item) == nullptr || rect == nullptr) return FALSE;
  // Row of the item among the shown ones: walk the shown items in order.
  LONG row = 0;
  LONG depth = -1;
  std::vector<std::pair<HTREEITEM, LONG>> stack;
  for (auto it = t->roots.rbegin(); it != t->roots.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    auto [at, d] = stack.back();
    stack.pop_back();
    if (at == item) {
      depth = d;
      break;
    }
    ++row;
    const Node& n = t->nodes[at];
    if (n.state & TVIS_EXPANDED) {
      for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({*c, d + 1});
    }
  }
  if (depth < 0) return FALSE;
  const LONG top = row * kTreeItemHeight;
  if (!text_only) {
    *rect = RECT{0, top, 0, top + kTreeItemHeight};
    RECT window{};
    if (GetWindowRect(tree, &window)) rect->right = window.right - window.left;
    return TRUE;
  }
  LONG left = (depth + 1) * kTreeIndent;
  if (t->normal_images > 0) left += kTreeImageWidth + 3;
  const LONG width = static_cast<LONG>(t->nodes[item].text.size()) * kFontCharWidth + 4;
  *rect = RECT{left, top, left + width, top + kTreeItemHeight};
  return TRUE;
}

void TreeSetPointer(HWND tree, HTREEITEM item, UINT flags) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, true);
  if (t == nullptr) return;
  t->pointer.hItem = FindNode(t, item) != nullptr ? item : 0;
  t->pointer.flags = t->pointer.hItem != 0 ? flags : TVHT_NOWHERE;
}

void TreeHitTest(HWND tree, TVHITTESTINFO* info) {
  std::lock_guard<std::mutex> lock(g_trees_mu);
  Tree* t = Find(tree, false);
  *info = t == nullptr ? TVHITTESTINFO() : t->pointer;
}

}  // namespace lumora
