// The dispatcher's preference pages, driven through an options sheet: what
// they show when opened, what they refuse, and where OK's changes land
// (the settings store, the web session, the running server's tree, the
// toolbar's thread).
#include <gtest/gtest.h>

#include <thread>

#include "applib/ALink.h"
#include "applib/ASearchService.h"
#include "applib/ASrchSrvLanguage.h"
#include "applib/bar_options.h"
#include "common/reg_helpers.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/AProxyPropertyPage.h"
#include "dispatcher/ASearchPropertyPage.h"
#include "dispatcher/AUseDispatcher.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/strings.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "platform/controls/message_box.h"
#include "platform/controls/property_sheet.h"
#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

extern "C" int InitPropertyPage(lumora::PropertyPageList* pages);

namespace {

using namespace dispatcher_test;

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("127.0.0.1", 0);
  return l ? l->port() : 0;
}

// Runs `act` on `page` inside a sheet of its own.
template <typename Page, typename Act>
void Drive(Page& page, Act act) {
  lumora::PropertySheetModel sheet("Options");
  sheet.AddPage(&page);
  lumora::ScopedModalDriver driver(
      [&](lumora::DialogModel& d) { act(static_cast<lumora::PropertySheetModel&>(d)); });
  sheet.DoModal();
}

class PreferencePagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallSettings(MakeTemplate({}), {{"Port", FreePort()}});
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r.text); });
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    lumora::SetMessageBoxSink(nullptr);
    Server().Session().SetProxy("", "");
  }
  std::vector<std::string> boxes_;
};

TEST_F(PreferencePagesTest, InitPropertyPageOnlyInTheRunMutexHolder) {
  lumora::PropertyPageList pages;
  EXPECT_EQ(InitPropertyPage(&pages), 0);
  EXPECT_EQ(pages.GetCount(), 0u);
  CString tree;
  EXPECT_FALSE(GetRegValue(kDispatcherKey, AFolderTree::kValueName, tree));

  ASSERT_TRUE(DispatcherApp().TakeRunMutex());
  BuildTree();
  EXPECT_EQ(InitPropertyPage(&pages), 1);
  auto taken = pages.TakeAll();
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_STREQ(taken[0]->ClassName(), "AProxyPropertyPage");
  EXPECT_STREQ(taken[0]->title().c_str(), "Connection");
  EXPECT_STREQ(taken[1]->ClassName(), "ASearchPropertyPage");
  EXPECT_STREQ(taken[1]->title().c_str(), "Configure");
  // The search page's copy is the tree just saved.
  auto* search = static_cast<ASearchPropertyPage*>(taken[1].get());
  EXPECT_NE(search->tree().FindIdent(1002), nullptr);
}

TEST_F(PreferencePagesTest, ProxyPageOpensWithTheSettingsChoice) {
  struct Case {
    uint32_t manual_proxy, manual_use, use_proxy;
    int radio;
    unsigned state;
  } cases[] = {
      {0, 1, 0, 1, proxy_page::kStrBrowserNoProxy},
      {1, 0, 1, 0, proxy_page::kStrBrowserProxy},
      {1, 1, 0, 2, proxy_page::kStrBrowserNoProxy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    SetRegValue(kDispatcherKey, "ManualProxy", c.manual_proxy);
    SetRegValue(kDispatcherKey, "ManualUseProxy", c.manual_use);
    SetRegValue(kDispatcherKey, "ManualProxyURL", CString("mine:8080"));
    SetRegValue(kDispatcherKey, "ManualNoProxyList", CString("a;b"));
    SetRegValue(kDispatcherKey, "UseProxy", c.use_proxy);
    SetRegValue(kDispatcherKey, "ProxyURL", CString("theirs:3128"));
    Server().Config().Load();
    AProxyPropertyPage page(Server().Config());
    Drive(page, [&](lumora::PropertySheetModel& s) {
      EXPECT_EQ(page.radio(), c.radio);
      EXPECT_EQ(page.GetDlgItemText(proxy_page::kBrowserState),
                LoadDispatcherString(c.state).str());
      EXPECT_EQ(page.GetDlgItemText(proxy_page::kManualAddress), "mine:8080");
      EXPECT_EQ(page.GetDlgItemText(proxy_page::kManualList), "a;b");
      EXPECT_EQ(page.GetDlgItemText(proxy_page::kBrowserAddress), "theirs:3128");
      EXPECT_EQ(page.IsControlEnabled(proxy_page::kManualAddress), c.radio == 2);
      EXPECT_EQ(page.IsControlEnabled(proxy_page::kBrowserAddress), c.radio == 1);
      s.PressCancel();
    });
  }
}

TEST_F(PreferencePagesTest, ProxyPageOkStoresAndHandsOverTheChoice) {
  ASSERT_TRUE(DispatcherApp().TakeRunMutex());
  SetRegValue(kDispatcherKey, "UseProxy", 1u);
  SetRegValue(kDispatcherKey, "ProxyURL", CString("browser.example:81"));
  Server().Config().Load();
  // OK, or Apply then Cancel: Apply stores as OK does.
  auto choose = [&](UINT radio, const char* address, const char* list, bool apply = false) {
    AProxyPropertyPage page(Server().Config());
    Drive(page, [&](lumora::PropertySheetModel& s) {
      EXPECT_TRUE(page.Click(radio));
      if (radio == proxy_page::kManualProxy) {
        page.SetDlgItemText(proxy_page::kManualAddress, address);
        page.SetDlgItemText(proxy_page::kManualList, list);
      }
      if (apply) {
        EXPECT_TRUE(s.PressApply());
        s.PressCancel();
      } else {
        EXPECT_TRUE(s.PressOK());
      }
    });
  };
  auto dword = [](const char* name) {
    uint32_t v = 99;
    EXPECT_TRUE(GetRegValue(kDispatcherKey, name, &v)) << name;
    return v;
  };
  auto text = [](const char* name) {
    CString v;
    EXPECT_TRUE(GetRegValue(kDispatcherKey, name, v)) << name;
    return v.str();
  };

  choose(proxy_page::kManualProxy, "127.0.0.1:3128", "intra;*.local", true);
  EXPECT_EQ(dword("ManualProxy"), 1u);
  EXPECT_EQ(dword("ManualUseProxy"), 1u);
  EXPECT_EQ(text("ManualProxyURL"), "127.0.0.1:3128");
  EXPECT_EQ(text("ManualNoProxyList"), "intra;*.local");
  EXPECT_EQ(Server().Session().ProxyName().str(), "127.0.0.1:3128");
  // With the user's own proxy, browsers no longer change it.
  Server().Config().SetUserAgent("Mozilla/4.0 (compatible; MSIE 4.01)");
  EXPECT_EQ(Server().Session().ProxyName().str(), "127.0.0.1:3128");

  choose(proxy_page::kNoProxy, "", "");
  EXPECT_EQ(dword("ManualProxy"), 1u);
  EXPECT_EQ(dword("ManualUseProxy"), 0u);
  EXPECT_EQ(text("ManualProxyURL"), "");
  EXPECT_EQ(Server().Session().AccessType(), AInternetSession::kAccessDirect);
  EXPECT_EQ(Server().Config().ProxyURLFor(3).str(), "");

  choose(proxy_page::kBrowserProxy, "", "");
  EXPECT_EQ(dword("ManualProxy"), 0u);
  EXPECT_EQ(Server().Session().ProxyName().str(), "browser.example:81");
}

// A tree for the search page:
//   Spaces (root)
//     Local (102): Documents 1001 (local, hidden), so the folder goes
//     Web (203): Engine A 1005 (active), Engine B 1006 (inactive),
//                News 2001 (active), Note 3001, Other 7001
//     Empty (204)
struct SpaceTree {
  uint32_t root, web, a, b, news, note, other, documents;
};

SpaceTree BuildSpaceTree() {
  return Server().Config().WithTree([](AFolderTree& tree) {
    tree.Flush(1);
    auto* local = new AFolder("Local", 102);
    auto* docs = new ASearchService("Documents", 1001);
    local->Add(docs, 0);
    auto* web = new AFolder("Web", 203);
    auto* a = new ASearchService("Engine A", 1005);
    a->Type(kServiceWeb);
    auto* b = new ASearchService("Engine B", 1006);
    b->Type(kServiceWeb);
    auto* news = new ASearchService("News", 2001);
    news->Type(kServiceNews);
    auto* note = new ALinkInternal("Note", 3001, "about:note");
    auto* other = new ALinkInternal("Other", 7001, "about:other");
    for (ALink* l : std::initializer_list<ALink*>{a, b, news, note, other}) web->Add(l, 0);
    tree.Add(local, 0);
    tree.Add(web, 0);
    tree.Add(new AFolder("Empty", 204), 0);
    tree.NodeSelect(a);
    tree.AutoActivate();
    b->LINKEnable(0);
    return SpaceTree{tree.LINKIndex(),  web->LINKIndex(),  a->LINKIndex(),     b->LINKIndex(),
                     news->LINKIndex(), note->LINKIndex(), other->LINKIndex(), docs->LINKIndex()};
  });
}

TEST_F(PreferencePagesTest, SearchPageFillsTheTreeByItsRules) {
  ASSERT_TRUE(DispatcherApp().TakeRunMutex());
  const SpaceTree t = BuildSpaceTree();
  Server().Config().SaveTree(AFolderTree::kValueName);
  ASearchPropertyPage page(Server());
  Drive(page, [&](lumora::PropertySheetModel& s) {
    const HWND tree = page.GetDlgItem(search_page::kTree);
    CChkBoxTreeCtrl& boxes = page.tree_control();
    const HTREEITEM root = lumora::TreeGetRoot(tree);
    EXPECT_EQ(lumora::TreeGetItemData(tree, root), static_cast<LPARAM>(t.root));
    EXPECT_EQ(lumora::TreeGetNextSibling(tree, root), 0u);
    EXPECT_NE(lumora::TreeGetItemState(tree, root, TVIS_EXPANDED), 0u);
    // Only the Web folder stays below the root.
    const HTREEITEM web = lumora::TreeGetChild(tree, root);
    EXPECT_EQ(lumora::TreeGetItemText(tree, web), "Web");
    EXPECT_EQ(lumora::TreeGetNextSibling(tree, web), 0u);
    struct Item {
      uint32_t data;
      int check, image;
    } want[] = {{t.a, 1, 2}, {t.b, 0, 2}, {t.news, 1, 3}, {t.note, 1, 4}, {t.other, 1, 4}};
    HTREEITEM item = lumora::TreeGetChild(tree, web);
    for (const Item& w : want) {
      SCOPED_TRACE(w.data);
      ASSERT_NE(item, 0u);
      TVITEM got;
      got.mask = TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
      got.hItem = item;
      ASSERT_TRUE(lumora::TreeGetItem(tree, &got));
      EXPECT_EQ(got.lParam, static_cast<LPARAM>(w.data));
      EXPECT_EQ(got.iImage, w.image);
      EXPECT_EQ(got.iSelectedImage, w.image);
      EXPECT_EQ(boxes.GetItemSelection(item), w.check);
      item = lumora::TreeGetNextSibling(tree, item);
    }
    EXPECT_EQ(item, 0u);
    TVITEM folder;
    folder.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    folder.hItem = web;
    lumora::TreeGetItem(tree, &folder);
    EXPECT_EQ(folder.iImage, 1);
    EXPECT_EQ(folder.iSelectedImage, 0);

    // The root's box cannot be changed; a web service's can.
    const int root_value = boxes.GetItemSelection(root);
    EXPECT_TRUE(page.ClickTreeItem(search_page::kTree, root, TVHT_ONITEMSTATEICON));
    EXPECT_EQ(boxes.GetItemSelection(root), root_value);
    EXPECT_EQ(boxes.GetItemSelection(web), root_value);
    s.PressCancel();
  });
}

TEST_F(PreferencePagesTest, SearchPageRefusesNoSpaceAndEqualColours) {
  ASSERT_TRUE(DispatcherApp().TakeRunMutex());
  BuildSpaceTree();
  Server().Config().SaveTree(AFolderTree::kValueName);
  ASearchPropertyPage page(Server());
  Drive(page, [&](lumora::PropertySheetModel& s) {
    const HWND tree = page.GetDlgItem(search_page::kTree);
    const HTREEITEM web = lumora::TreeGetChild(tree, lumora::TreeGetRoot(tree));
    // Web is partly checked: the first click clears every space.
    EXPECT_TRUE(page.ClickTreeItem(search_page::kTree, web, TVHT_ONITEMSTATEICON));
    EXPECT_FALSE(s.PressOK());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], LoadDispatcherString(search_page::kStrNoSpace).str());

    EXPECT_TRUE(page.ClickTreeItem(search_page::kTree, web, TVHT_ONITEMSTATEICON));
    const int red = 14;
    page.SetSelection(search_page::kForeground, red);
    page.SetSelection(search_page::kBackground, red);
    EXPECT_FALSE(s.PressOK());
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_EQ(boxes_[1], LoadDispatcherString(search_page::kStrSameColours).str());
    // Without highlighting the colours do not matter.
    EXPECT_TRUE(page.Click(search_page::kHighlight));
    EXPECT_FALSE(page.IsControlEnabled(search_page::kForeground));
    EXPECT_FALSE(page.ExampleColours());
    EXPECT_TRUE(s.PressOK());
  });
}

TEST_F(PreferencePagesTest, SearchPageColoursOutsideTheListShowBlackOnYellow) {
  SetRegValue(kDispatcherKey, "ForegroundColour", CString("#0000ff"));
  SetRegValue(kDispatcherKey, "BackgroundColour", CString("#123456"));
  Server().Config().Load();
  ASearchPropertyPage page(Server());
  Drive(page, [&](lumora::PropertySheetModel& s) {
    EXPECT_EQ(page.Selection(search_page::kForeground), search_page::kBlack);
    EXPECT_EQ(page.Selection(search_page::kBackground), search_page::kYellow);
    EXPECT_EQ(page.ExampleColours(), std::make_pair(0x000000u, 0xffff00u));
    s.PressCancel();
  });
}

TEST_F(PreferencePagesTest, SearchPageOkReachesStoreServerAndToolbar) {
  const SpaceTree t = BuildSpaceTree();
  ASSERT_EQ(DispatcherApp().StartServer(), 0u);
  Server().Config().SaveTree(AFolderTree::kValueName);
  BuildSpaceTree();  // the server's copy as it was, until it reloads

  // The toolbar's thread, told to reload through its id.
  std::atomic<DWORD> toolbar_id{0};
  std::atomic<bool> reloaded{false};
  std::atomic<bool> stop{false};
  std::thread toolbar([&] {
    MSG msg;
    PeekMessage(&msg, 0, 0, 0, PM_NOREMOVE);
    toolbar_id = lumora::CurrentThreadId();
    while (!stop) {
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        if (msg.message == search_page::kToolbarReload && msg.wParam == 0 && msg.lParam == 1)
          reloaded = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  ASSERT_TRUE(lumora::testing::Eventually([&] { return toolbar_id != 0; }));
  int broadcasts = 0, round = 0;
  const HWND listener = lumora::CreateWindowWithHandler(
      "ATreeUpdateListener", "", 0, 0, 0, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == RegisterWindowMessage(search_page::kTreeUpdateMessage)) ++broadcasts;
        return DefWindowProc(h, m, w, l);
      });

  for (DWORD thread_value : {0u, static_cast<DWORD>(toolbar_id)}) {
    SCOPED_TRACE(thread_value);
    SetRegValue(CString(kProductRoot) + "\\Zentabar", search_page::kThreadIdValue, thread_value);
    ASearchPropertyPage page(Server());
    Drive(page, [&](lumora::PropertySheetModel& s) {
      const HWND tree = page.GetDlgItem(search_page::kTree);
      HTREEITEM item =
          lumora::TreeGetChild(tree, lumora::TreeGetChild(tree, lumora::TreeGetRoot(tree)));
      // Engine A off, Engine B on.
      EXPECT_TRUE(page.ClickTreeItem(search_page::kTree, item, TVHT_ONITEMSTATEICON));
      item = lumora::TreeGetNextSibling(tree, item);
      EXPECT_TRUE(page.ClickTreeItem(search_page::kTree, item, TVHT_ONITEMSTATEICON));
      EXPECT_TRUE(page.Click(search_page::kAdvanced));
      page.SetSelection(search_page::kDate, 5);
      page.SetSelection(search_page::kLanguage, 9);  // French
      auto set_check = [&](UINT id, INT want) {
        if (page.IsDlgButtonChecked(id) != want) {
          EXPECT_TRUE(page.Click(id));
        }
        EXPECT_EQ(page.IsDlgButtonChecked(id), want);
      };
      set_check(search_page::kCompactLocal, 1);
      set_check(search_page::kCompactWeb, 0);
      set_check(search_page::kCompactNews, 0);
      set_check(search_page::kNaturalLanguage, 0);
      page.SetDlgItemText(search_page::kPerPage, "");
      page.SetSelection(search_page::kForeground, 13);  // Navy
      page.SetSelection(search_page::kBackground, 15);  // Silver
      EXPECT_TRUE(page.Click(search_page::kHighlight));
      EXPECT_TRUE(page.Click(search_page::kHighlight));
      EXPECT_EQ(page.ExampleColours(), std::make_pair(0x000080u, 0xc0c0c0u));
      // A save request (the toolbar's) waits in the server's queue and is
      // handled after OK: it must not put the older tree back.
      EXPECT_TRUE(PostMessage(DispatcherApp().ControlWindow(), WM_DISPATCHER_SAVE_TREE, 0, 0));
      EXPECT_TRUE(s.PressOK());
    });

    const CString bar = CString(kProductRoot) + "\\Zentabar";
    uint32_t v = 99;
    EXPECT_TRUE(GetRegValue(bar, "rSearchType", &v) && v == 1);
    EXPECT_TRUE(GetRegValue(bar, "cbDateSpec", &v) && v == 5);
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "DefaultLanguage", &v) && v == 10);
    unsigned char formats[3];
    uint32_t size = 0;
    ASSERT_TRUE(GetRegValue(kDispatcherKey, "ResultFormat", formats, sizeof formats, &size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(formats), size), "cdd");
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "ExpandQueries", &v) && v == 0);
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "NumResults", &v) && v == 10);
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "HitHighlight", &v) && v == 1);
    CString colour;
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "ForegroundColour", colour) &&
                colour.str() == "#000080");
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "BackgroundColour", colour) &&
                colour.str() == "#c0c0c0");

    // The broadcast reached the top-level windows (a stand-in's among
    // them); the running server's control window reloads on it.
    EXPECT_TRUE(lumora::testing::Eventually([&] {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      return broadcasts > round;
    }));
    // Exactly the checked web services are active in the saved tree, and
    // the running server's tree equals it.
    AFolderTree saved;
    ASSERT_TRUE(saved.Load(AFolderTree::kValueName));
    auto active = [](AFolderTree& tree, uint32_t index) {
      return tree.FindIndex(index)->LINKActive();
    };
    EXPECT_EQ(active(saved, t.a), 0);
    EXPECT_EQ(active(saved, t.b), 1);
    EXPECT_EQ(active(saved, t.news), 1);
    EXPECT_EQ(active(saved, t.documents), 1);
    EXPECT_EQ(Server().Config().WithTree([](AFolderTree& tree) { return Archive(tree); }),
              Archive(saved));
    EXPECT_EQ(SendMessage(DispatcherApp().ControlWindow(),
                          RegisterWindowMessage(search_page::kTreeUpdateMessage), 0, 0),
              1);
    EXPECT_EQ(Server().Config().WithTree([](AFolderTree& tree) { return Archive(tree); }),
              Archive(saved));
    ++round;
    if (thread_value == 0) {
      EXPECT_FALSE(reloaded);
    } else {
      EXPECT_TRUE(lumora::testing::Eventually([&] { return reloaded.load(); }));
    }
    // Start the next round from the first tree again.
    BuildSpaceTree();
    Server().Config().SaveTree(AFolderTree::kValueName);
  }
  DestroyWindow(listener);
  stop = true;
  toolbar.join();
}

}  // namespace
