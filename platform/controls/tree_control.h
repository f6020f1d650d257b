// Tree controls ("SysTreeView32") as headless models: items with a text, a
// 32-bit data word, state bits (the state image index under 0xF000), a
// normal and a selected image, and children in order. A tree also keeps
// the number of images of its normal and state image lists, and where the
// pointer last was: a person's click names an item and the part of it hit
// (its box, its text), which the tree's owner reads back with
// TreeHitTest while it handles the click (NM_CLICK).
//
// Items are numbered per tree from 1; 0 is no item. Calls on a window that
// is no tree, or on an unknown item, do nothing and read as empty.
#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/controls.h"
#include "platform/export.h"
#include "platform/win_geometry.h"
#include "platform/win_types.h"

using HTREEITEM = uint32_t;

constexpr HTREEITEM TVI_ROOT = 0xFFFF0000u;
constexpr HTREEITEM TVI_FIRST = 0xFFFF0001u;
constexpr HTREEITEM TVI_LAST = 0xFFFF0002u;

// TVITEM masks.
constexpr UINT TVIF_TEXT = 0x0001;
constexpr UINT TVIF_IMAGE = 0x0002;
constexpr UINT TVIF_PARAM = 0x0004;
constexpr UINT TVIF_STATE = 0x0008;
constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;

constexpr UINT TVIS_EXPANDED = 0x0020;
constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

constexpr UINT TVE_COLLAPSE = 0x0001;
constexpr UINT TVE_EXPAND = 0x0002;

constexpr INT TVSIL_NORMAL = 0;
constexpr INT TVSIL_STATE = 2;

// Parts of an item that a hit lands on.
constexpr UINT TVHT_NOWHERE = 0x0001;
constexpr UINT TVHT_ONITEMICON = 0x0002;
constexpr UINT TVHT_ONITEMLABEL = 0x0004;
constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;

// WM_NOTIFY codes of a click on a control and of its losing the focus.
constexpr UINT NM_CLICK = static_cast<UINT>(-2);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(-8);

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  std::string pszText;
  INT iImage = 0;
  INT iSelectedImage = 0;
  LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent = TVI_ROOT;
  HTREEITEM hInsertAfter = TVI_LAST;
  TVITEM item;
};

struct TVHITTESTINFO {
  UINT flags = TVHT_NOWHERE;
  HTREEITEM hItem = 0;
};

// Sent to the tree's parent (WM_NOTIFY, a token of an NMTREEVIEW) before an
// item the tree shows by itself is expanded; non-zero refuses.
constexpr UINT TVN_ITEMEXPANDING = static_cast<UINT>(-405);
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;  // TVE_EXPAND or TVE_COLLAPSE
  TVITEM itemOld;
  TVITEM itemNew;  // hItem: the item
};

namespace lumora {

// Inserts under hParent (TVI_ROOT: a root item) after hInsertAfter
// (TVI_FIRST, TVI_LAST or a sibling); the fields that item.mask names are
// taken. Returns the new item, 0 when the window is none or the parent
// unknown.
PLATFORM_EXPORT HTREEITEM TreeInsertItem(HWND tree, const TVINSERTSTRUCT& insert);
// Deletes the item and everything below it.
PLATFORM_EXPORT bool TreeDeleteItem(HWND tree, HTREEITEM item);
PLATFORM_EXPORT void TreeDeleteAllItems(HWND tree);

PLATFORM_EXPORT HTREEITEM TreeGetRoot(HWND tree);
PLATFORM_EXPORT HTREEITEM TreeGetChild(HWND tree, HTREEITEM item);
PLATFORM_EXPORT HTREEITEM TreeGetNextSibling(HWND tree, HTREEITEM item);
PLATFORM_EXPORT HTREEITEM TreeGetParent(HWND tree, HTREEITEM item);

// Reads the fields that item->mask names of item->hItem; false for an
// unknown item.
PLATFORM_EXPORT bool TreeGetItem(HWND tree, TVITEM* item);
// Writes the fields that item.mask names (the state under stateMask).
PLATFORM_EXPORT bool TreeSetItem(HWND tree, const TVITEM& item);
PLATFORM_EXPORT UINT TreeGetItemState(HWND tree, HTREEITEM item, UINT mask);
PLATFORM_EXPORT std::string TreeGetItemText(HWND tree, HTREEITEM item);
PLATFORM_EXPORT LPARAM TreeGetItemData(HWND tree, HTREEITEM item);
// TVE_EXPAND or TVE_COLLAPSE: sets or clears TVIS_EXPANDED.
PLATFORM_EXPORT bool TreeExpand(HWND tree, HTREEITEM item, UINT code);
// Selects `item` and shows it: each collapsed ancestor, outermost first, is
// expanded unless the tree's parent refuses, answering TVN_ITEMEXPANDING
// with non-zero. The item is selected either way.
PLATFORM_EXPORT bool TreeSelectItem(HWND tree, HTREEITEM item);
PLATFORM_EXPORT HTREEITEM TreeGetSelection(HWND tree);

// The image lists by their number of images; returns the previous count.
PLATFORM_EXPORT INT TreeSetImageList(HWND tree, INT which, INT image_count);
PLATFORM_EXPORT INT TreeGetImageList(HWND tree, INT which);

// The layout of the shown items: the items whose ancestors are all
// expanded, one row of kTreeItemHeight each, top to bottom in tree order;
// an item at depth d (root items 0) has its text at x = (d + 1) *
// kTreeIndent (the first column holds the buttons and lines), after an image
// of kTreeImageWidth + 3 when the tree has normal images; the text is as
// wide as the font metric gives (platform/windows/gdi.h) plus 4. With text_only
// the rectangle is the text's, else the row's. Client coordinates; FALSE
// for an unknown item or one not shown.
constexpr LONG kTreeItemHeight = 16;
constexpr LONG kTreeIndent = 19;
constexpr LONG kTreeImageWidth = 16;
PLATFORM_EXPORT BOOL TreeGetItemRect(HWND tree, HTREEITEM item, RECT* rect, BOOL text_only);

// Where the pointer is: set by a person's click, read by the tree's owner.
PLATFORM_EXPORT void TreeSetPointer(HWND tree, HTREEITEM item, UINT flags);
PLATFORM_EXPORT void TreeHitTest(HWND tree, TVHITTESTINFO* info);

}  // namespace lumora
