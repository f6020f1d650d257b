// Tests of the bar's search-tree chooser: its entries, its pop-up, and a
// chosen entry reaching the bar.

#include "hub/bar/AZBScopeTreeCB.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "hub/bar/AZBScopeTreeDlg.h"
#include "hub/bar/CPCWndZentaBar.h"
#include "platform/controls/tree_control.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/treebuilder/default_tree.h"

namespace {

const RECT kScreen{0, 0, 1024, 768};
const RECT kWork{0, 0, 1024, 728};

RECT Rect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

std::string Text(HWND h) {
  char buf[256];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

// The pop-up's items, one line each, indented by depth: text, image,
// "+" when expanded, the item data of entries, "*" on the selected item.
void Describe(HWND tree, HTREEITEM first, int depth, std::string* out) {
  for (HTREEITEM item = first; item != 0; item = lumora::TreeGetNextSibling(tree, item)) {
    TVITEM it;
    it.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_PARAM | TVIF_STATE;
    it.hItem = item;
    it.stateMask = TVIS_EXPANDED;
    lumora::TreeGetItem(tree, &it);
    *out += std::string(2 * depth, ' ') + it.pszText + " " + std::to_string(it.iImage);
    if (it.state & TVIS_EXPANDED) *out += "+";
    if (it.lParam != 0) *out += " #" + std::to_string(it.lParam);
    if (lumora::TreeGetSelection(tree) == item) *out += " *";
    *out += "\n";
    Describe(tree, lumora::TreeGetChild(tree, item), depth + 1, out);
  }
}

HTREEITEM FindItem(HWND tree, HTREEITEM first, const std::string& text) {
  for (HTREEITEM item = first; item != 0; item = lumora::TreeGetNextSibling(tree, item)) {
    if (lumora::TreeGetItemText(tree, item) == text) return item;
    if (HTREEITEM below = FindItem(tree, lumora::TreeGetChild(tree, item), text)) return below;
  }
  return 0;
}

// The default tree of search spaces in a fresh root (no agents enabled),
// plus what it lacks: an empty folder, an entry of identifier class 2 and
// a folder inside a top folder.
class ScopeTreeTest : public ::testing::Test {
 public:
  void SetUp() override {
    lumora::ResetDesktop();
    lumora::SetDesktopGeometry(kScreen, kWork);
    g_bScopeTreeOpen = false;
    g_lSelectedScopeId = 0;
    tree_ = std::make_unique<AFolderTree>("Search Space", 102);
    scopetree::BuildDefaultTree(*tree_);
    auto* special = dynamic_cast<AFolder*>(tree_->FindIdent(206));
    auto* inner = new AFolder("Inner", 209);
    inner->Add(new ASearchService("Inner Service With A Long Name", 1040), 1);
    special->Add(inner, 1);
    tree_->Add(new AFolder("Empty", 208), 1);
    dynamic_cast<AFolder*>(tree_->FindIdent(207))->Add(new ALinkSelect("Class Two", 2001), 1);
    tree_->AutoActivate();

    bar_ = CreateWindowEx(0, "#32770", "bar", 0, 0, 0, 600, 30, 0, 0);
    combo_ = CreateWindowEx(0, "ComboBox", "", WS_CHILD, 100, 100, 250, 122, bar_, 1048);
    query_ = CreateWindowEx(0, "Edit", "", WS_CHILD, 300, 100, 400, 122, bar_, 1013);
    chooser_.SetTreeSource([this] { return static_cast<const AFolderTree*>(tree_.get()); });
    chooser_.SetSelectHandler([this] {
      applied_.push_back(g_lSelectedScopeId.load());
      // The bar puts the focus into the query field, as it does.
      SetFocus(query_);
    });
    ASSERT_TRUE(chooser_.SubclassDlgItem(1048, bar_));
  }

  void TearDown() override {
    chooser_.ClosePopup();
    DestroyWindow(bar_);
    SetFocus(0);
  }

  long Index(LINK_IDENT ident) { return static_cast<long>(tree_->FindIdent(ident)->LINKIndex()); }

  AZBScopeTreeDlg* Open() {
    SendMessage(combo_, WM_LBUTTONDOWN, 0, 0);
    return chooser_.GetPopup();
  }

  std::string Outline(AZBScopeTreeDlg* dlg) {
    std::string out;
    Describe(dlg->tree(), lumora::TreeGetRoot(dlg->tree()), 0, &out);
    return out;
  }

  std::unique_ptr<AFolderTree> tree_;
  HWND bar_ = 0;
  HWND combo_ = 0;
  HWND query_ = 0;
  AZBScopeTreeCB chooser_;
  std::vector<long> applied_;
};

TEST_F(ScopeTreeTest, StartMakesTheSelectedIdNameASelectableEntry) {
  const long www = Index(1005);
  ASSERT_NE(0, www);
  const struct {
    const char* what;
    long id;
    long expected;
  } kCases[] = {
      {"none", 0, www},
      {"a folder", Index(207), www},
      {"the root", Index(102), www},
      {"an inactive service", Index(1004), www},
      {"an index the tree lacks", 9999, www},
      {"an active service", Index(1027), Index(1027)},
      {"a class 2 entry", Index(2001), Index(2001)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    applied_.clear();
    g_lSelectedScopeId = c.id;
    chooser_.Start();
    EXPECT_EQ(c.expected, g_lSelectedScopeId.load());
    EXPECT_EQ(std::vector<long>{c.expected}, applied_);
    EXPECT_EQ(tree_->FindIndex(c.expected)->LINKName().str(), Text(combo_));
    EXPECT_EQ(std::vector<std::string>{Text(combo_)}, lumora::GetListItems(combo_));
    EXPECT_FALSE(g_bScopeTreeOpen.load());
  }
  // An id the tree lacks leaves the combo as it was, yet the bar applies it.
  g_lSelectedScopeId = 9999;
  applied_.clear();
  chooser_.ShowSelected();
  EXPECT_EQ("Class Two", Text(combo_));
  EXPECT_EQ(std::vector<long>{9999}, applied_);
}

TEST_F(ScopeTreeTest, PopupShowsActiveFoldersAndSelectableEntriesAroundTheSelection) {
  g_lSelectedScopeId = Index(1011);  // Asia
  AZBScopeTreeDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  EXPECT_TRUE(g_bScopeTreeOpen.load());
  EXPECT_TRUE(IsWindowVisible(dlg->hwnd()));
  EXPECT_EQ(dlg->tree(), GetFocus());
  EXPECT_EQ(4, dlg->images().GetImageCount());
  EXPECT_EQ(0xFFFFFFu, dlg->images().mask());
  auto data = [this](LINK_IDENT ident) { return " #" + std::to_string(Index(ident)); };
  // No My Browsed Pages, My Documents (no agent) or Empty; only All Mail
  // of My Mail.
  const std::string expected =
      "Search Space 1+\n"
      "  World Wide Web 2" +
      data(1005) +
      "\n"
      "  My Documents and Mail 2" +
      data(1015) +
      "\n"
      "  My Mail 0\n"
      "    All Mail 2" +
      data(1016) +
      "\n"
      "  Discussion Groups 0\n"
      "    UseNet 2" +
      data(1027) +
      "\n"
      "  Special 0\n"
      "    Soccer Search 2" +
      data(1028) +
      "\n"
      "    Football Search 2" +
      data(1029) +
      "\n"
      "    Inner 0\n"
      "      Inner Service With A Long Name 2" +
      data(1040) +
      "\n"
      "  Lumora International 1+\n"
      "    Asia 2" +
      data(1011) +
      " *\n"
      "    Australasia 2" +
      data(1012) +
      "\n"
      "    Canada 2" +
      data(1030) +
      "\n"
      "    Canada - Francais 2" +
      data(1031) +
      "\n"
      "    Northern Europe 2" +
      data(1013) +
      "\n"
      "    Southern Europe 2" +
      data(1014) +
      "\n"
      "    South America 2 #" +
      std::to_string(Index(1014) + 1) +
      "\n"
      "    Class Two 3" +
      data(2001) + "\n";
  EXPECT_EQ(expected, Outline(dlg));

  // As wide as the widest shown text reaches, plus 20; the tree fills it.
  HWND t = dlg->tree();
  LONG right = 0;
  for (const char* text : {"Search Space", "My Documents and Mail", "Lumora International"}) {
    RECT r{};
    ASSERT_TRUE(lumora::TreeGetItemRect(t, FindItem(t, lumora::TreeGetRoot(t), text), &r, TRUE));
    right = std::max(right, r.right);
  }
  const RECT own = Rect(dlg->hwnd());
  EXPECT_EQ(right + 20, own.right - own.left);
  EXPECT_EQ(AZBScopeTreeDlg::kHeight, own.bottom - own.top);
  const RECT shown = Rect(t);
  EXPECT_EQ(own.left, shown.left);
  EXPECT_EQ(own.right, shown.right);
  EXPECT_EQ(own.bottom, shown.bottom);
}

TEST_F(ScopeTreeTest, FolderClicksToggleAndATopFolderCollapsesTheOthers) {
  g_lSelectedScopeId = Index(1011);
  AZBScopeTreeDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  HWND t = dlg->tree();
  auto item = [&](const char* text) { return FindItem(t, lumora::TreeGetRoot(t), text); };
  auto state = [&](const char* text) {
    TVITEM it;
    it.mask = TVIF_IMAGE | TVIF_STATE;
    it.hItem = item(text);
    it.stateMask = TVIS_EXPANDED;
    lumora::TreeGetItem(t, &it);
    return std::to_string(it.iImage) + ((it.state & TVIS_EXPANDED) ? "+" : "");
  };
  const HTREEITEM asia = item("Asia");
  const LONG narrow = Rect(dlg->hwnd()).right;

  // Open Inner first so that opening Special shows it closing again.
  lumora::TreeExpand(t, item("Inner"), TVE_EXPAND);
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, item("My Mail"), TVHT_ONITEMLABEL));
  EXPECT_EQ("1+", state("My Mail"));
  // Asia is selected again, but its folder, just collapsed, stays so.
  EXPECT_EQ("0", state("Lumora International"));
  EXPECT_EQ(asia, lumora::TreeGetSelection(t));
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, item("Special"), TVHT_ONITEMLABEL));
  EXPECT_EQ("1+", state("Special"));
  EXPECT_EQ("0", state("Inner"));
  EXPECT_EQ("0", state("My Mail"));
  EXPECT_EQ(asia, lumora::TreeGetSelection(t));  // the selection stays
  // A folder inside a top folder opens without closing anything; the
  // pop-up fits the longer text now shown.
  EXPECT_EQ(narrow, Rect(dlg->hwnd()).right);
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, item("Inner"), TVHT_ONITEMLABEL));
  EXPECT_EQ("1+", state("Inner"));
  EXPECT_EQ("1+", state("Special"));
  EXPECT_LT(narrow, Rect(dlg->hwnd()).right);
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, item("Special"), TVHT_ONITEMLABEL));
  EXPECT_EQ("0", state("Special"));
  EXPECT_EQ(narrow, Rect(dlg->hwnd()).right);
  // The first root item and empty space do nothing.
  ASSERT_TRUE(
      dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, lumora::TreeGetRoot(t), TVHT_ONITEMLABEL));
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId, 0, TVHT_NOWHERE));
  EXPECT_EQ("1+", state("Search Space"));

  EXPECT_EQ(dlg, chooser_.GetPopup());
  EXPECT_TRUE(g_bScopeTreeOpen.load());
  EXPECT_TRUE(applied_.empty());
  EXPECT_EQ(Index(1011), g_lSelectedScopeId.load());
}

TEST_F(ScopeTreeTest, ChoosingAnEntryClosesThePopupAndTheBarAppliesIt) {
  g_lSelectedScopeId = Index(1011);
  AZBScopeTreeDlg* dlg = Open();
  ASSERT_NE(nullptr, dlg);
  HWND t = dlg->tree();
  const HWND popup = dlg->hwnd();
  // The bar moves the focus while it applies the choice, which ends the
  // pop-up under the click.
  ASSERT_TRUE(dlg->ClickTreeItem(AZBScopeTreeDlg::kTreeId,
                                 FindItem(t, lumora::TreeGetRoot(t), "UseNet"), TVHT_ONITEMLABEL));
  EXPECT_EQ(Index(1027), g_lSelectedScopeId.load());
  EXPECT_EQ(std::vector<long>{Index(1027)}, applied_);
  EXPECT_EQ("UseNet", Text(combo_));
  EXPECT_FALSE(IsWindow(popup));
  EXPECT_EQ(nullptr, chooser_.GetPopup());
  EXPECT_FALSE(g_bScopeTreeOpen.load());
  // The tree itself keeps its own selection.
  EXPECT_EQ(1005, tree_->FindSelected()->LINKIdent());
}

TEST_F(ScopeTreeTest, ThePopupOpensAboveTheChooserNearTheWorkAreasBottom) {
  const struct {
    LONG combo_top;
    bool above;
  } kCases[] = {{100, false},
                {728 - 22 - AZBScopeTreeDlg::kHeight - 1, false},
                {728 - 22 - AZBScopeTreeDlg::kHeight, true},
                {700, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.combo_top);
    MoveWindow(combo_, 100, c.combo_top, 150, 22, FALSE);
    AZBScopeTreeDlg* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    const RECT own = Rect(dlg->hwnd());
    EXPECT_EQ(100, own.left);
    EXPECT_EQ(AZBScopeTreeDlg::kHeight, own.bottom - own.top);
    if (c.above) {
      EXPECT_EQ(c.combo_top, own.bottom);
    } else {
      EXPECT_EQ(c.combo_top + 22, own.top);
    }
    chooser_.ClosePopup();
  }
}

TEST_F(ScopeTreeTest, ThePopupClosesUnchangedWithoutAChoice) {
  const struct {
    const char* what;
    void (*close)(ScopeTreeTest*, AZBScopeTreeDlg*);
  } kCases[] = {
      {"the tree loses the focus", [](ScopeTreeTest* t, AZBScopeTreeDlg*) { SetFocus(t->query_); }},
      {"escape", [](ScopeTreeTest*, AZBScopeTreeDlg* dlg) { dlg->Click(IDCANCEL); }},
      {"a click on the chooser",
       [](ScopeTreeTest* t, AZBScopeTreeDlg*) {
         // The activation is eaten: the combo's own click never comes.
         EXPECT_EQ(MA_NOACTIVATEANDEAT, SendMessage(t->combo_, WM_MOUSEACTIVATE, t->bar_, 0));
       }},
  };
  g_lSelectedScopeId = Index(1012);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    AZBScopeTreeDlg* dlg = Open();
    ASSERT_NE(nullptr, dlg);
    const HWND popup = dlg->hwnd();
    EXPECT_TRUE(g_bScopeTreeOpen.load());
    c.close(this, dlg);
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_EQ(nullptr, chooser_.GetPopup());
    EXPECT_FALSE(g_bScopeTreeOpen.load());
    EXPECT_EQ(Index(1012), g_lSelectedScopeId.load());
    EXPECT_TRUE(applied_.empty());
  }
  // Without a pop-up the chooser activates as any window does.
  EXPECT_NE(MA_NOACTIVATEANDEAT, SendMessage(combo_, WM_MOUSEACTIVATE, bar_, 0));
}

TEST_F(ScopeTreeTest, ThePopupGoesWithTheBar) {
  g_lSelectedScopeId = Index(1012);
  ASSERT_NE(nullptr, Open());
  DestroyWindow(bar_);
  EXPECT_EQ(nullptr, chooser_.GetPopup());
  EXPECT_FALSE(g_bScopeTreeOpen.load());
}

}  // namespace
