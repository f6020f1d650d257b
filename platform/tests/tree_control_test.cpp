#include "platform/controls/tree_control.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

namespace lumora {
namespace {

HTREEITEM Add(HWND tree, HTREEITEM parent, const char* text) {
  TVINSERTSTRUCT insert;
  insert.hParent = parent;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = text;
  return TreeInsertItem(tree, insert);
}

// Rows follow the shown items only; text starts after the indent of its
// depth and the image column, and is as wide as the font metric gives.
TEST(TreeControlTest, ItemRectsFollowShownRowsDepthAndImages) {
  HWND tree = CreateWindowEx(0, "SysTreeView32", "", WS_CHILD, 100, 50, 200, 300, 0, 1042);
  ASSERT_NE(tree, 0u);
  const HTREEITEM a = Add(tree, TVI_ROOT, "a");
  const HTREEITEM a1 = Add(tree, a, "a1");
  const HTREEITEM a11 = Add(tree, a1, "abc");
  const HTREEITEM b = Add(tree, TVI_ROOT, "bb");

  RECT r{};
  EXPECT_FALSE(TreeGetItemRect(tree, a1, &r, TRUE));  // a collapsed
  ASSERT_TRUE(TreeGetItemRect(tree, b, &r, TRUE));
  EXPECT_EQ(r.top, kTreeItemHeight);
  EXPECT_EQ(r.left, kTreeIndent);
  EXPECT_EQ(r.right, kTreeIndent + 2 * 7 + 4);

  TreeExpand(tree, a, TVE_EXPAND);
  TreeExpand(tree, a1, TVE_EXPAND);
  TreeSetImageList(tree, TVSIL_NORMAL, 4);
  ASSERT_TRUE(TreeGetItemRect(tree, a11, &r, TRUE));
  EXPECT_EQ(r.top, 2 * kTreeItemHeight);
  EXPECT_EQ(r.left, 3 * kTreeIndent + kTreeImageWidth + 3);
  EXPECT_EQ(r.right - r.left, 3 * 7 + 4);
  ASSERT_TRUE(TreeGetItemRect(tree, b, &r, FALSE));
  EXPECT_EQ(r.top, 3 * kTreeItemHeight);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 200);
  EXPECT_FALSE(TreeGetItemRect(tree, 999, &r, TRUE));
  DestroyWindow(tree);
}

// Selecting an item shows it: its collapsed ancestors open, outermost
// first, each unless the tree's parent refuses.
TEST(TreeControlTest, SelectingAnItemOpensItsFoldersUnlessTheParentRefuses) {
  for (bool refuse : {false, true}) {
    SCOPED_TRACE(refuse);
    std::vector<HTREEITEM> asked;
    HWND parent = CreateWindowWithHandler(
        "Owner", "", 0, 0, 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == WM_NOTIFY) {
            const auto* n = static_cast<const NMTREEVIEW*>(ParamToPointer(l));
            if (n != nullptr && n->hdr.code == TVN_ITEMEXPANDING) {
              asked.push_back(n->itemNew.hItem);
              return refuse ? TRUE : FALSE;
            }
          }
          return DefWindowProc(h, m, w, l);
        });
    HWND tree = CreateWindowEx(0, "SysTreeView32", "", WS_CHILD, 0, 0, 200, 300, parent, 1042);
    const HTREEITEM a = Add(tree, TVI_ROOT, "a");
    const HTREEITEM a1 = Add(tree, a, "a1");
    const HTREEITEM leaf = Add(tree, a1, "leaf");
    ASSERT_TRUE(TreeSelectItem(tree, leaf));
    EXPECT_EQ(leaf, TreeGetSelection(tree));
    EXPECT_EQ((std::vector<HTREEITEM>{a, a1}), asked);
    const UINT open = refuse ? 0 : TVIS_EXPANDED;
    EXPECT_EQ(open, TreeGetItemState(tree, a, TVIS_EXPANDED));
    EXPECT_EQ(open, TreeGetItemState(tree, a1, TVIS_EXPANDED));
    // Shown items ask nothing.
    asked.clear();
    ASSERT_TRUE(TreeSelectItem(tree, a));
    EXPECT_TRUE(asked.empty());
    DestroyWindow(parent);
  }
}

}  // namespace
}  // namespace lumora
