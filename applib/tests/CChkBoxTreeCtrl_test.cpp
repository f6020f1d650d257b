#include "applib/CChkBoxTreeCtrl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/window.h"

namespace {

// R
//   F        partly checked
//     a      checked
//     b
//   c        checked
class BoxTree {
 public:
  BoxTree() {
    hwnd_ = CreateWindowEx(0, "SysTreeView32", "", 0, 0, 0, 100, 100, 0, 0);
    tree_.Attach(hwnd_);
    tree_.SetupImages();
    items_["R"] = Insert(TVI_ROOT, "R", 1, 2);
    items_["F"] = Insert(items_["R"], "F", 2, 2);
    items_["a"] = Insert(items_["F"], "a", 3, 1);
    items_["b"] = Insert(items_["F"], "b", 4, 0);
    items_["c"] = Insert(items_["R"], "c", 5, 1);
  }
  ~BoxTree() { DestroyWindow(hwnd_); }

  void Click(const std::string& name, UINT where) {
    lumora::TreeSetPointer(hwnd_, items_[name], where);
    EXPECT_EQ(tree_.OnClick(), 0);
  }
  // The values of R, F, a, b, c in that order.
  std::string Values() {
    std::string out;
    for (const char* name : {"R", "F", "a", "b", "c"})
      out += static_cast<char>('0' + tree_.GetItemSelection(items_[name]));
    return out;
  }

  HWND hwnd_;
  CChkBoxTreeCtrl tree_;
  std::map<std::string, HTREEITEM> items_;

 private:
  HTREEITEM Insert(HTREEITEM parent, const char* text, LPARAM data, int value) {
    TVINSERTSTRUCT is;
    is.hParent = parent;
    is.item.mask = TVIF_TEXT | TVIF_PARAM;
    is.item.pszText = text;
    is.item.lParam = data;
    return tree_.InsertItem(&is, value);
  }
};

TEST(CChkBoxTreeCtrl, ClicksOnBoxesSetChildrenAndParents) {
  constexpr UINT kBox = TVHT_ONITEMSTATEICON;
  constexpr UINT kText = TVHT_ONITEMLABEL;
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, UINT>> clicks;
    const char* values;  // R F a b c
  } cases[] = {
      {"nothing clicked", {}, "22101"},
      {"partly checked folder clears all below", {{"F", kBox}}, "20001"},
      {"clicked again checks all below", {{"F", kBox}, {"F", kBox}}, "11111"},
      {"last unchecked child checks the parents", {{"b", kBox}}, "11111"},
      {"clearing one child: partly checked up to the root", {{"b", kBox}, {"a", kBox}}, "22011"},
      {"clearing the root clears everything", {{"R", kBox}}, "00000"},
      {"clearing the last checked leaves", {{"a", kBox}, {"c", kBox}}, "00000"},
      {"a click on the text changes nothing", {{"b", kText}, {"F", kText}}, "22101"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxTree t;
    for (const auto& [name, where] : c.clicks) t.Click(name, where);
    EXPECT_EQ(t.Values(), c.values);
  }
}

TEST(CChkBoxTreeCtrl, SelectedNodesSkipFoldersDescendedInto) {
  BoxTree t;
  EXPECT_EQ(lumora::TreeGetImageList(t.hwnd_, TVSIL_STATE), CChkBoxTreeCtrl::kBoxImages);
  std::vector<DWORD> words{99};
  t.tree_.GetSelectedNodes(words);
  EXPECT_EQ(words, (std::vector<DWORD>{3, 5}));
  CStringArray paths;
  t.tree_.GetSelectedNodes(paths);
  ASSERT_EQ(paths.GetSize(), 2);
  EXPECT_STREQ(paths.GetAt(0), "\\\\R\\F\\a");
  EXPECT_STREQ(paths.GetAt(1), "\\\\R\\c");

  // A checked folder is descended into too: its own word never counts.
  t.Click("b", TVHT_ONITEMSTATEICON);
  t.tree_.GetSelectedNodes(words);
  EXPECT_EQ(words, (std::vector<DWORD>{3, 4, 5}));
  // Unchecked folders are not descended into, whatever lies below.
  t.tree_.SetItemSelection(t.items_["F"], 0);
  t.tree_.GetSelectedNodes(words);
  EXPECT_EQ(words, (std::vector<DWORD>{5}));
}

}  // namespace
