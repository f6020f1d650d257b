// The controls' answers to the window endpoints below them (ControlAnswers,
// platform/windows/window_internal.h): a tree's items and pointer, an
// edit's typing limit, for another process's questions and a person's
// input from it. Installed as the library loads.
#include <string>
#include <vector>

#include "platform/controls/edit_control.h"
#include "platform/controls/tree_control.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

// A tree's items in tree order (each item, then the items below it), at
// most `cap` of them.
std::vector<HTREEITEM> TreeOrder(HWND tree, size_t cap) {
  std::vector<HTREEITEM> order;
  HTREEITEM item = TreeGetRoot(tree);
  while (item != 0 && order.size() < cap) {
    order.push_back(item);
    if (HTREEITEM child = TreeGetChild(tree, item)) {
      item = child;
      continue;
    }
    while (item != 0 && TreeGetNextSibling(tree, item) == 0) item = TreeGetParent(tree, item);
    if (item != 0) item = TreeGetNextSibling(tree, item);
  }
  return order;
}

void TreeItems(HWND tree, size_t cap, std::vector<std::string>* texts, std::vector<INT>* states) {
  for (HTREEITEM item : TreeOrder(tree, cap)) {
    texts->push_back(TreeGetItemText(tree, item));
    states->push_back(
        static_cast<INT>((TreeGetItemState(tree, item, TVIS_STATEIMAGEMASK) >> 12) & 0xF));
  }
}

bool PointTree(HWND tree, size_t index, UINT flags) {
  const std::vector<HTREEITEM> order = TreeOrder(tree, index + 1);
  if (index >= order.size()) return false;
  TreeSetPointer(tree, order[index], flags);
  return true;
}

[[maybe_unused]] const bool g_installed = [] {
  internal::SetControlAnswers({TreeItems, PointTree, TypedText});
  return true;
}();

}  // namespace
}  // namespace lumora
