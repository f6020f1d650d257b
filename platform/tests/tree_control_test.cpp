#include "platform/tree_control.h"

#include <gtest/gtest.h>

#include "platform/window.h"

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

}  // namespace
}  // namespace lumora
