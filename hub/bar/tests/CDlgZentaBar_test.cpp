// Tests of the bar's dialog: its rows, the page commands that apply,
// remembering pages, and its place.

#include "hub/bar/CDlgZentaBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "applib/AOfflineWorkaroundReq.h"
#include "applib/AProcessControl.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/bar/run_request.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/testing/test_command_host.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "platform/controls/controls.h"
#include "platform/controls/help.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/clock.h"
#include "platform/shell/shell_open.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"
#include "platform/windows/context_help.h"
#include "platform/windows/desktop.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/paint.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

// A command object that counts its runs.
class CountingPlugIn : public CPCPlugIn {
 public:
  bool Go(HWND window) override {
    ++runs;
    return CPCPlugIn::Go(window);
  }
  int runs = 0;
};

// The bar with its attached browser window set by hand.
class TestBar : public CDlgZentaBar {
 public:
  explicit TestBar(CommandHost& host) : CDlgZentaBar(&tivhook::IdentifyBrowserWindow, host) {}
  void SetBrowser(HWND window) { m_hBrowser = window; }
  bool auto_hide() const { return m_bAutoHide != FALSE; }
  bool hidden() const { return m_bHidden != FALSE; }
};

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

class BarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lumora::SetClock(&clock_);
    for (int slot : {0, 2, 3, 4, 5, 6}) host_.SetPlugIn(slot, &plug_ins_[slot]);
    bar_.SetScopeTreeSource([this] { return &tree_; });
    // Two local services: the bar's own pages (1004) and another.
    for (LINK_IDENT ident : {1004, 1005}) {
      auto* service = new ASearchService(ident == 1004 ? "Browsed" : "Files", ident);
      service->Refine(1);
      service->LINKIndex(static_cast<uint32_t>(ident - 1000));
      tree_.Add(service, 0);
    }

    g_lSelectedScopeId = 0;
  }
  void TearDown() override {
    for (int slot = 0; slot < 8; ++slot) host_.SetPlugIn(slot, nullptr);
    lumora::SetMenuDriver(nullptr);
    lumora::SetHelpRecorder(nullptr);
    lumora::SetClock(nullptr);
    g_lSelectedScopeId = 0;
  }
  // The tree index of the service with `ident`.
  long IndexOf(LINK_IDENT ident) { return static_cast<long>(tree_.FindIdent(ident)->LINKIndex()); }
  void Create() { ASSERT_TRUE(bar_.Create()); }
  RECT Rect(UINT id) {
    RECT r{}, p{};
    GetWindowRect(bar_.Control(id), &r);
    GetWindowRect(bar_.GetSafeHwnd(), &p);
    return RECT{r.left - p.left, r.top - p.top, r.right - p.left, r.bottom - p.top};
  }

  hub::testing::TestCommandHost host_;
  lumora::ManualClock clock_;
  CountingPlugIn plug_ins_[8];
  AFolderTree tree_;
  TestBar bar_{host_};
};

TEST_F(BarTest, FirstRowFollowsTheWidthAndTheQueryKeepsAtLeast140) {
  Create();
  ASSERT_TRUE(bar_.set_up());
  for (int width : {900, 300}) {
    SCOPED_TRACE(width);
    RECT w{};
    GetWindowRect(bar_.GetSafeHwnd(), &w);
    MoveWindow(bar_.GetSafeHwnd(), w.left, w.top, width, w.bottom - w.top, FALSE);
    SendMessage(bar_.GetSafeHwnd(), WM_SIZE, SIZE_RESTORED, 0);
    const RECT menu = Rect(CDlgZentaBar::kMenuButton);
    const RECT home = Rect(CDlgZentaBar::kHomeButton);
    const RECT query = Rect(CDlgZentaBar::kQueryCombo);
    const RECT search = Rect(CDlgZentaBar::kSearchButton);
    const RECT refine = Rect(CDlgZentaBar::kRefineButton);
    const RECT minimize = Rect(CDlgZentaBar::kMinimizeButton);
    EXPECT_EQ(1, menu.left);
    EXPECT_EQ(1, menu.top);
    EXPECT_EQ(menu.right + 3, home.left);
    EXPECT_EQ(5, home.top);
    EXPECT_EQ(query.right + 2, search.left);
    EXPECT_EQ(search.right + 3, refine.left);
    EXPECT_EQ(13, minimize.right - minimize.left);
    EXPECT_EQ(2, minimize.top);
    const int cool = bar_.cool_bar() ? bar_.cool_bar()->GetBarSize().cx : 0;
    EXPECT_EQ(refine.right + 3 + cool + 2, minimize.left);
    const int query_width = query.right - query.left;
    if (width == 900) {
      // The stretched query fills what the row leaves, so the minimise
      // button ends up 19 pixels before the right edge.
      EXPECT_EQ(width - 19, minimize.left);
      EXPECT_GT(query_width, 140);
    } else {
      EXPECT_EQ(140, query_width);
    }
  }
}

TEST_F(BarTest, PageAddressDecidesWhichPageCommandsApply) {
  Create();
  HWND browser = lumora::CreateWindowWithHandler("IEFrame", "Page", WS_VISIBLE, 0, 0, nullptr);
  struct Case {
    const char* name;
    bool browser;
    bool minimised;
    LINK_IDENT scope;  // 0: none selected
    std::vector<const char*> urls;
    const char* kept;
    bool page_commands;  // Find Similar, Remember
    bool site_and_referring;
  } cases[] = {
      {"no browser", false, false, 0, {"http://a/"}, "", false, false},
      {"empty address", true, false, 0, {"http://a/", ""}, "", false, false},
      {"minimised browser", true, true, 0, {"http://a/"}, "", false, false},
      {"same address twice", true, false, 0, {"http://a/", "http://a/"}, "http://a/", true, true},
      {"the bar's own pages", true, false, 1004, {"http://a/"}, "http://a/", true, true},
      {"another local service", true, false, 1005, {"http://a/"}, "http://a/", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bar_.SetBrowser(c.browser ? browser : 0);
    ShowWindow(browser, c.minimised ? SW_SHOWMINIMIZED : SW_SHOWNORMAL);
    g_lSelectedScopeId = c.scope != 0 ? IndexOf(c.scope) : 0;
    bar_.SetPageURL("", TRUE);
    for (const char* url : c.urls) bar_.ShowPageURL(url, 0);
    EXPECT_STREQ(c.kept, bar_.page_url());
    EXPECT_EQ(c.page_commands, bar_.IsCommandEnabled(CDlgZentaBar::kCmdFindSimilar));
    EXPECT_EQ(c.page_commands, bar_.IsCommandEnabled(CDlgZentaBar::kCmdRemember));
    EXPECT_EQ(c.site_and_referring, bar_.IsCommandEnabled(CDlgZentaBar::kCmdSiteURLs));
    EXPECT_EQ(c.site_and_referring, bar_.IsCommandEnabled(CDlgZentaBar::kCmdReferring));
    EXPECT_TRUE(bar_.IsCommandEnabled(CDlgZentaBar::kCmdSearch));
  }
  // Selecting another search space evaluates the same address again.
  bar_.SetBrowser(browser);
  ShowWindow(browser, SW_SHOWNORMAL);
  g_lSelectedScopeId = IndexOf(1004);
  bar_.ShowPageURL("http://b/", 0);
  ASSERT_TRUE(bar_.IsCommandEnabled(CDlgZentaBar::kCmdSiteURLs));
  g_lSelectedScopeId = IndexOf(1005);
  bar_.SelectSearchSpace();
  EXPECT_FALSE(bar_.IsCommandEnabled(CDlgZentaBar::kCmdSiteURLs));
  EXPECT_TRUE(bar_.IsCommandEnabled(CDlgZentaBar::kCmdFindSimilar));
  bar_.SetBrowser(0);
  DestroyWindow(browser);
}

TEST_F(BarTest, RememberWithinTwoSecondsOfTheLastIsIgnored) {
  Create();
  const HWND bar = bar_.GetSafeHwnd();
  clock_.Advance(1000);
  SendMessage(bar, WM_COMMAND, CDlgZentaBar::kCmdRemember, 0);
  EXPECT_EQ(0, plug_ins_[0].runs);
  clock_.Advance(1000);
  SendMessage(bar, WM_COMMAND, CDlgZentaBar::kCmdRemember, 0);
  EXPECT_EQ(1, plug_ins_[0].runs);
  SendMessage(bar, WM_COMMAND, CDlgZentaBar::kCmdRemember, 0);
  EXPECT_EQ(1, plug_ins_[0].runs);
}

TEST_F(BarTest, SettingsReloadPlacesTheBarByLocation) {
  Create();
  struct Case {
    int location;
    int mode;
    bool minimised;
  } cases[] = {
      {0, CPCWndZentaBar::kDocked, false},
      {1, CPCWndZentaBar::kAttached, true},  // no browser: minimised
      {2, CPCWndZentaBar::kDocked, false},   // automatic, no browser: the desktop
      {3, CPCWndZentaBar::kFloating, false},
      {4, CPCWndZentaBar::kFloating, false},  // unknown: placement kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    gZBConfigInfoData.SetLocation(c.location);
    bar_.ReloadSettings(1, 0);
    EXPECT_EQ(c.mode, bar_.GetMode());
    EXPECT_EQ(c.minimised, IsIconic(bar_.GetSafeHwnd()) != 0);
  }
  // Only the auto-hide changed: with the flag set, the placement stays.
  gZBConfigInfoData.SetLocation(0);
  bar_.ReloadSettings(1, 0);
  ASSERT_EQ(CPCWndZentaBar::kDocked, bar_.GetMode());
  const RECT before = [&] {
    RECT r{};
    GetWindowRect(bar_.GetSafeHwnd(), &r);
    return r;
  }();
  gZBConfigInfoData.SetAutoHide(gZBConfigInfoData.GetAutoHide() ? 0 : 1);
  bar_.ReloadSettings(1, 1);
  RECT after{};
  GetWindowRect(bar_.GetSafeHwnd(), &after);
  EXPECT_EQ(CPCWndZentaBar::kDocked, bar_.GetMode());
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ(before.left, after.left);
}

TEST_F(BarTest, MenuItemsFollowRefineAndIndexingMode) {
  Create();
  lumora::Menu* menu = bar_.BarMenu();
  ASSERT_NE(nullptr, menu);
  EXPECT_EQ(CDlgZentaBar::kCmdRefine, menu->GetMenuItemID(6));
  gZBConfigInfoData.SetIndexing(1);
  bar_.ReloadSettings(1, 1);
  EXPECT_EQ(CDlgZentaBar::kCmdRemember, menu->GetMenuItemID(11));
  EXPECT_EQ("Remember &This", menu->GetMenuString(11, MF_BYPOSITION));
  // A service without refining drops "&Refine"; Remember moves up to 10.
  static_cast<ASearchService*>(tree_.FindIdent(1005))->Refine(0);
  g_lSelectedScopeId = IndexOf(1005);
  bar_.SelectSearchSpace();
  EXPECT_FALSE(bar_.refine_shown());
  EXPECT_NE(CDlgZentaBar::kCmdRefine, menu->GetMenuItemID(6));
  EXPECT_EQ(CDlgZentaBar::kCmdRemember, menu->GetMenuItemID(10));
  gZBConfigInfoData.SetIndexing(0);
  bar_.ReloadSettings(1, 1);
  EXPECT_TRUE(bar_.auto_indexing());
  for (int i = 0; i < menu->GetMenuItemCount(); ++i) {
    EXPECT_NE(CDlgZentaBar::kCmdRemember, menu->GetMenuItemID(i));
  }
}

TEST_F(BarTest, F10OpensTheMenuAtTheMenuButtonAndHelpNamesTheControl) {
  Create();
  const HWND bar = bar_.GetSafeHwnd();
  std::vector<UINT> greyed;
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
      if (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) {
        greyed.push_back(menu.GetMenuItemID(i));
      }
    }
    return 0;
  });
  MSG key{bar_.Control(CDlgZentaBar::kQueryCombo), WM_KEYDOWN, 0x79, 0, 0, {}};
  EXPECT_TRUE(bar_.PreTranslateMessage(key));
  RECT button{};
  GetWindowRect(bar_.Control(CDlgZentaBar::kMenuButton), &button);
  const POINT at = lumora::LastMenuTrackPoint();
  EXPECT_EQ(button.left + 3, at.x);
  EXPECT_EQ(button.bottom - 1, at.y);
  // No page: the page commands are grey when the menu opens.
  EXPECT_NE(greyed.end(), std::find(greyed.begin(), greyed.end(), CDlgZentaBar::kCmdFindSimilar));

  std::vector<lumora::HelpRequest> help;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
  HELPINFO info{sizeof(HELPINFO),
                HELPINFO_WINDOW,
                CDlgZentaBar::kChooser,
                bar_.Control(CDlgZentaBar::kChooser),
                0,
                {}};
  lumora::ScopedParam token(&info);
  SendMessage(bar, WM_HELP, 0, token.param());
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(2600u, help[0].topic);
}

TEST_F(BarTest, ToolTipsMenuImagesAndLabelsSizedToTheirTexts) {
  Create();
  const lumora::ToolTip* tip = bar_.tooltip();
  ASSERT_NE(nullptr, tip);
  // Tool bar buttons ask the bar: the part after the newline.
  EXPECT_EQ("Find Similar", tip->GetTextById(32786));
  EXPECT_EQ("Remember This", tip->GetTextById(32790));
  EXPECT_EQ("Help", tip->GetTextById(57669));
  EXPECT_EQ("Choose where to search", tip->GetText(bar_.Control(CDlgZentaBar::kChooser)));
  EXPECT_EQ("Show %s home page", tip->GetText(bar_.Control(CDlgZentaBar::kHomeButton)));
  g_lSelectedScopeId = IndexOf(1005);
  bar_.SelectSearchSpace();
  EXPECT_EQ("Show Files home page", tip->GetText(bar_.Control(CDlgZentaBar::kHomeButton)));
  // Mouse messages for the bar pass the tooltip first.
  bar_.PreTranslateMessage(MSG{bar_.Control(CDlgZentaBar::kChooser), 0x0200, 0, 0, 0, {}});
  EXPECT_EQ(bar_.Control(CDlgZentaBar::kChooser), tip->current_tool());

  // The open bar menu shows the tool bar's images beside their commands.
  const CCoolMenuManager* cool = bar_.cool_menu();
  ASSERT_NE(nullptr, cool);
  ASSERT_GE(cool->GetButtonIndex(32786), 0);
  int find_similar_image = -2;
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
      if (menu.GetMenuItemID(i) != CDlgZentaBar::kCmdFindSimilar) continue;
      const CMenuItemData* record = cool->GetRecord(menu, i);
      find_similar_image = record != nullptr ? record->iButton : -1;
    }
    return 0;
  });
  EXPECT_TRUE(bar_.PreTranslateMessage(
      MSG{bar_.Control(CDlgZentaBar::kQueryCombo), WM_KEYDOWN, 0x79, 0, 0, {}}));
  EXPECT_EQ(cool->GetButtonIndex(32786), find_similar_image);
  EXPECT_EQ(0u, cool->converted_menus());
  // F10 as a character, or to a window not the bar's, is no command.
  EXPECT_FALSE(bar_.PreTranslateMessage(
      MSG{bar_.Control(CDlgZentaBar::kQueryCombo), 0x0102, 0x79, 0, 0, {}}));
  HWND other = CreateWindowEx(0, "Plain", "", 0, 0, 0, 5, 5, 0, 0);
  EXPECT_FALSE(bar_.PreTranslateMessage(MSG{other, WM_KEYDOWN, 0x79, 0, 0, {}}));
  DestroyWindow(other);

  // Labels are as large as their texts in the fixed font.
  const lumora::DeviceContext dc;
  for (const auto& [id, text] : {std::pair{CDlgZentaBar::kForLabel, "for"},
                                 {CDlgZentaBar::kBooleanLabel, "Boolean:"},
                                 {CDlgZentaBar::kToLabel, "To:"}}) {
    SCOPED_TRACE(text);
    const RECT r = Rect(id);
    const SIZE size = dc.GetTextExtent(text);
    EXPECT_EQ(size.cx, r.right - r.left);
    EXPECT_EQ(size.cy, r.bottom - r.top);
  }
}

TEST(BarAutoHideTest, TheDockedBarDoesNotHideWhileTheChooserIsOpen) {
  hub::testing::TestCommandHost host;
  lumora::SteppingClock clock;
  lumora::testing::ScopedClock scoped_clock(&clock);
  lumora::ResetDesktop();
  const RECT screen{0, 0, 1024, 768};
  lumora::SetDesktopGeometry(screen, screen);
  AFolderTree tree;
  auto* service = new ASearchService("Files", 1005);
  service->LINKIndex(5);
  tree.Add(service, 0);
  g_lSelectedScopeId = 5;
  // Docked at the top, hiding.
  gZBConfigInfoData.SetAllConfigData(0, 1, 0, 0, 0, 5, 20, 0, 1, 1);
  ASSERT_EQ(1, gZBConfigInfoData.GetAutoHide());
  {
    TestBar bar(host);
    bar.SetScopeTreeSource([&] { return &tree; });
    ASSERT_TRUE(bar.Create());
    ASSERT_EQ(CPCWndZentaBar::kDocked, bar.GetMode());
    ASSERT_TRUE(bar.auto_hide());
    HWND other = CreateWindowEx(0, "Plain", "", WS_VISIBLE, 0, 0, 10, 10, 0, 0);
    SetCursorPos(500, 400);
    SetForegroundWindow(bar.GetSafeHwnd());
    SetForegroundWindow(other);  // the bar is left: its hide delay starts

    SendMessage(bar.Control(CDlgZentaBar::kChooser), WM_LBUTTONDOWN, 0, 0);
    ASSERT_NE(nullptr, bar.chooser()->GetPopup());
    ASSERT_TRUE(g_bScopeTreeOpen.load());
    clock.Advance(CPCWndZentaBar::kHideDelayMs * 2);
    Pump();
    EXPECT_FALSE(bar.hidden());
    EXPECT_NE(nullptr, bar.chooser()->GetPopup());

    // Closed, the pop-up no longer holds the bar.
    bar.chooser()->ClosePopup();
    clock.Advance(CPCWndZentaBar::kHideDelayMs);
    Pump();
    EXPECT_TRUE(bar.hidden());
    DestroyWindow(other);
  }
  Pump();
  g_lSelectedScopeId = 0;
  lumora::ResetDesktop();
}

TEST_F(BarTest, ProbeAnswersTheIdentityWord) {
  Create();
  EXPECT_EQ(CDlgZentaBar::kIdentityWord,
            SendMessage(bar_.GetSafeHwnd(), CDlgZentaBar::kProbe, 0, 0));
}

// Shown at another program's request, the bar comes forward restored,
// and with it the pop-up of its own that was active last.
TEST_F(BarTest, ShowBarRestoresTheBarAndBringsItsLastActivePopupForward) {
  Create();
  const HWND bar = bar_.GetSafeHwnd();
  const HWND other = CreateWindowEx(0, "Plain", "", WS_VISIBLE, 0, 0, 5, 5, 0, 0);
  int popup_activations = 0;
  const HWND popup = lumora::CreateWindowWithHandler(
      "Popup", "", WS_POPUP | WS_VISIBLE, bar, 0, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        if (m == WM_ACTIVATE && LOWORD(wp) == WA_ACTIVE) ++popup_activations;
        return DefWindowProc(w, m, wp, lp);
      });
  const struct {
    const char* what;
    bool popup_shown;
    int activations;
  } cases[] = {{"no pop-up", false, 0}, {"a pop-up", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ShowWindow(popup, c.popup_shown ? SW_SHOW : SW_HIDE);
    if (c.popup_shown) SetForegroundWindow(popup);
    ShowWindow(bar, SW_SHOWMINIMIZED);
    SetForegroundWindow(other);
    popup_activations = 0;
    EXPECT_EQ(1, SendMessage(bar, CDlgZentaBar::kShowBar, 0, 0));
    EXPECT_FALSE(IsIconic(bar));
    EXPECT_EQ(bar, GetForegroundWindow());
    EXPECT_EQ(c.activations, popup_activations);
  }
  DestroyWindow(popup);
  DestroyWindow(other);
}

TEST_F(BarTest, IconsContextHelpStyleAndRepaintOnAnotherWindowsPalette) {
  Create();
  const HWND bar = bar_.GetSafeHwnd();
  EXPECT_EQ(static_cast<LRESULT>(CDlgZentaBar::kBarIcon),
            SendMessage(bar, WM_GETICON, ICON_BIG, 0));
  EXPECT_EQ(static_cast<LRESULT>(CDlgZentaBar::kMinimizeIcon),
            SendMessage(bar_.Control(CDlgZentaBar::kMinimizeButton), BM_GETIMAGE, IMAGE_ICON, 0));
  EXPECT_NE(0, GetWindowLong(bar, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_CONTEXTHELP));
  const HWND other = CreateWindowEx(0, "Plain", "", 0, 0, 0, 5, 5, 0, 0);
  const struct {
    HWND changed_by;
    bool repaint;
  } cases[] = {{bar_.Control(CDlgZentaBar::kMenuButton), false}, {other, true}, {bar, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.changed_by);
    Pump();
    ASSERT_FALSE(lumora::PaintPending(bar));
    SendMessage(bar, WM_PALETTECHANGED, static_cast<WPARAM>(c.changed_by), 0);
    EXPECT_EQ(c.repaint, lumora::PaintPending(bar));
  }
  Pump();
  DestroyWindow(other);
}

// The context-help button and its tool bar command put the bar into
// context-help mode: the next click on a control shows that control's help.
TEST_F(BarTest, ContextHelpCommandsMakeTheNextClickShowTheControlsHelp) {
  Create();
  std::vector<lumora::HelpRequest> help;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
  const struct {
    UINT command;
    UINT control;
    DWORD topic;
  } cases[] = {{CDlgZentaBar::kContextHelpButton, CDlgZentaBar::kChooser, 2600},
               {CDlgZentaBar::kCmdContextHelp, CDlgZentaBar::kLanguage, 2618}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    help.clear();
    SendMessage(bar_.GetSafeHwnd(), WM_COMMAND, c.command, 0);
    EXPECT_EQ(bar_.GetSafeHwnd(), lumora::ContextHelpWindow());
    EXPECT_TRUE(lumora::ClickForHelp(bar_.Control(c.control)));
    ASSERT_EQ(1u, help.size());
    EXPECT_EQ(static_cast<UINT>(HELP_WM_HELP), help[0].command);
    EXPECT_EQ(c.topic, help[0].topic);
    EXPECT_EQ(0u, lumora::ContextHelpWindow());
  }
  lumora::EndContextHelp();
}

// The bar's language choices change the dispatcher's tree; when the bar
// goes, the running dispatcher is asked to store it.
TEST_F(BarTest, TheBarAsksTheDispatcherToStoreTheTreeWhenItGoes) {
  int saves = 0;
  const HWND dispatcher = lumora::CreateWindowWithHandler(
      "DispatcherStandIn", "Running Dispatcher Update Window", 0, 0, 0,
      [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_DISPATCHER_SAVE_TREE) ++saves;
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  {
    TestBar bar(host_);
    bar.SetScopeTreeSource([this] { return &tree_; });
    ASSERT_TRUE(bar.Create());
    Pump();
    EXPECT_EQ(0, saves);
  }
  Pump();
  EXPECT_EQ(1, saves);
  DestroyWindow(dispatcher);
}

TEST_F(BarTest, MissingBitmapsLeaveABarThatStillReloadsAndLaysOut) {
  KitResources empty;
  CDlgZentaBar bare(&tivhook::IdentifyBrowserWindow, host_, empty);
  ASSERT_TRUE(bare.Create());
  EXPECT_FALSE(bare.set_up());
  EXPECT_EQ(nullptr, bare.BarMenu());
  for (int location : {0, 1, 2, 3}) {
    gZBConfigInfoData.SetLocation(location);
    bare.ReloadSettings(1, 0);
  }
  gZBConfigInfoData.SetIndexing(1);
  bare.ReloadSettings(1, 1);
  SendMessage(bare.GetSafeHwnd(), WM_SIZE, SIZE_RESTORED, 0);
  SendMessage(bare.GetSafeHwnd(), WM_COMMAND, CDlgZentaBar::kCmdMenu, 0);
  bare.SelectSearchSpace();
}

// A content-source manager that records what the bar hands it.
class RecordingManager : public IContentSourceMgr {
 public:
  HRESULT Subscribe(LONG kind, ContentSubscriber* /*subscriber*/) override {
    subscribed.push_back(kind);
    refs_while_subscribing = count_;
    return S_OK;
  }
  HRESULT Unsubscribe(LONG, ContentSubscriber*) override { return S_OK; }
  HRESULT DeliverContent(LONG kind, IContent* content) override {
    BSTR url = nullptr;
    content->GetContentURL(&url);
    delivered.push_back({kind, url != nullptr ? std::string(url, SysStringLen(url)) : ""});
    SysFreeString(url);
    content->Release();
    return kDelivered;
  }
  HRESULT GetContentSourceApp(LONG, IUnknown** app) override {
    *app = nullptr;
    return E_NOTIMPL;
  }
  static constexpr HRESULT kDelivered = 7;
  std::vector<LONG> subscribed;
  LONG refs_while_subscribing = 0;
  std::vector<hub::testing::DeliveredPage> delivered;
};

// The DDE service posts each page content to the bar; the bar hands it to
// the manager under the kind the content reports, and with no manager the
// content's reference is still let go.
TEST_F(BarTest, PostedPageContentsReachTheManagerUnderTheirOwnKind) {
  Create();
  auto* manager = new RecordingManager;
  manager->AddRef();
  const struct {
    const char* name;
    bool manager;
    LONG kind;
    LRESULT result;
  } cases[] = {{"a page of kind 5", true, 5, RecordingManager::kDelivered},
               {"a page of kind 3", true, 3, RecordingManager::kDelivered},
               {"no manager", false, 5, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->delivered.clear();
    host_.manager = c.manager ? manager : nullptr;
    IContent* content = hub::testing::NewTestContent("http://a/page");
    BSTR url = SysAllocString("http://a/page");
    content->SetContent(&url, c.kind, 1);
    SysFreeString(url);
    content->AddRef();  // the test's own, to see the bar's go
    EXPECT_EQ(c.result, SendMessage(bar_.GetSafeHwnd(), CDlgZentaBar::kDdeContent, 0,
                                    lumora::PointerToParam(content)));
    if (c.manager) {
      ASSERT_EQ(1u, manager->delivered.size());
      EXPECT_EQ(c.kind, manager->delivered[0].kind);
      EXPECT_EQ("http://a/page", manager->delivered[0].url);
    }
    EXPECT_EQ(0u, content->Release());
  }
  EXPECT_EQ(0, SendMessage(bar_.GetSafeHwnd(), CDlgZentaBar::kDdeContent, 0, 0));
  host_.manager = nullptr;
  manager->Release();
}

// The manager's retry timer ticks on the bar: each tick subscribes to kind
// 0, with the manager held meanwhile; other timers do not.
TEST_F(BarTest, TheRetryTickSubscribesToKindZeroHoldingTheManager) {
  Create();
  auto* manager = new RecordingManager;
  manager->AddRef();
  host_.manager = manager;
  SendMessage(bar_.GetSafeHwnd(), WM_TIMER, 1234, 0);
  EXPECT_TRUE(manager->subscribed.empty());
  SendMessage(bar_.GetSafeHwnd(), WM_TIMER, CDlgZentaBar::kSubscribeTimer, 0);
  EXPECT_EQ(std::vector<LONG>{0}, manager->subscribed);
  EXPECT_EQ(2, manager->refs_while_subscribing);
  host_.manager = nullptr;
  SendMessage(bar_.GetSafeHwnd(), WM_TIMER, CDlgZentaBar::kSubscribeTimer, 0);
  EXPECT_EQ(1u, manager->subscribed.size());
  EXPECT_EQ(0u, manager->Release());
}

// Options and About ask the indexer's window for its sheet or box, then
// give it the focus with the bar's handle; the right-click menu offers
// them with Help; Help opens the help file's contents; Close ends the
// program.
TEST_F(BarTest, OptionsAboutHelpCloseAndTheRightClickMenu) {
  Create();
  const HWND bar = bar_.GetSafeHwnd();
  std::vector<std::pair<UINT, WPARAM>> heard;
  const HWND indexer = lumora::CreateWindowWithHandler(
      "IndexerStandIn", "Lumora Trovix Indexer", 0, 0, 0,
      [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == AProcessControl::kBrindoShowOptions ||
            message == AProcessControl::kBrindoShowAbout || message == WM_SETFOCUS) {
          heard.emplace_back(message, wparam);
        }
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  const struct {
    UINT command;
    UINT asked;
  } cases[] = {{CDlgZentaBar::kCmdOptions, AProcessControl::kBrindoShowOptions},
               {CDlgZentaBar::kCmdAbout, AProcessControl::kBrindoShowAbout}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    heard.clear();
    SendMessage(bar, WM_COMMAND, c.command, 0);
    Pump();
    const std::vector<std::pair<UINT, WPARAM>> expected = {{c.asked, 0},
                                                           {WM_SETFOCUS, static_cast<WPARAM>(bar)}};
    EXPECT_EQ(expected, heard);
  }

  // The right-click menu opens at the mouse with its three items; the one
  // chosen runs.
  std::vector<UINT> items;
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) items.push_back(menu.GetMenuItemID(i));
    return CDlgZentaBar::kCmdAbout;
  });
  SetCursorPos(300, 200);
  heard.clear();
  SendMessage(bar, 0x00A4, 0, 0);  // WM_NCRBUTTONDOWN
  Pump();
  EXPECT_EQ((std::vector<UINT>{CDlgZentaBar::kCmdOptions, CDlgZentaBar::kCmdHelp,
                               CDlgZentaBar::kCmdAbout}),
            items);
  EXPECT_EQ(300, lumora::LastMenuTrackPoint().x);
  EXPECT_EQ(200, lumora::LastMenuTrackPoint().y);
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(AProcessControl::kBrindoShowAbout, heard[0].first);

  std::vector<lumora::HelpRequest> help;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
  SendMessage(bar, WM_COMMAND, CDlgZentaBar::kCmdHelp, 0);
  ASSERT_EQ(1u, help.size());
  EXPECT_EQ(static_cast<UINT>(HELP_FINDER), help[0].command);
  EXPECT_FALSE(help[0].file.empty());

  SendMessage(bar, WM_COMMAND, CDlgZentaBar::kCmdClose, 0);
  bool quit = false;
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      quit = true;
    } else {
      DispatchMessage(&msg);
    }
  }
  EXPECT_TRUE(quit);
  DestroyWindow(indexer);
}

// A page command without its command object says so and does nothing more.
TEST_F(BarTest, AMissingCommandObjectShowsItsMessage) {
  Create();
  std::vector<std::string> boxes;
  lumora::SetMessageBoxSink([&](const lumora::MessageBoxRecord& r) { boxes.push_back(r.text); });
  const struct {
    UINT command;
    int slot;
    const char* text;
  } cases[] = {
      {CDlgZentaBar::kCmdFindSimilar, 6, "Cannot find any similar documents."},
      {CDlgZentaBar::kCmdSummarize, 5, "This could not be summarized."},
      {CDlgZentaBar::kCmdReferring, 3, "Cannot find pages that refer (contain links) to this one."},
      {CDlgZentaBar::kCmdSiteURLs, 4,
       "Cannot find pages at the same site as the current document."},
      {CDlgZentaBar::kCmdRemember, 0, "Cannot index this page."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    host_.SetPlugIn(c.slot, nullptr);
    clock_.Advance(3000);  // past Remember's two seconds
    SendMessage(bar_.GetSafeHwnd(), WM_COMMAND, c.command, 0);
    EXPECT_EQ(std::vector<std::string>{c.text}, boxes);
    host_.SetPlugIn(c.slot, &plug_ins_[c.slot]);
  }
  for (const CountingPlugIn& p : plug_ins_) EXPECT_EQ(0, p.runs);
  lumora::SetMessageBoxSink(nullptr);
}

// The tool bar's buttons as the view clicks them: WM_COMMAND with
// BN_CLICKED from the button to the tool bar.
LRESULT ClickToolBarButton(const CCoolToolBar& tool_bar, UINT command) {
  return SendMessage(tool_bar.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(command, BN_CLICKED),
                     static_cast<LPARAM>(tool_bar.ButtonWindow(command)));
}

struct ToolBarCase {
  UINT command;
  int slot;
  const char* name;
  DWORD topic;
};
const ToolBarCase kToolBarButtons[] = {
    {CDlgZentaBar::kCmdFindSimilar, 6, "Find Similar", 2605},
    {CDlgZentaBar::kCmdSummarize, 5, "Summarize", 2606},
    {CDlgZentaBar::kCmdReferring, 3, "Referring", 2607},
    {CDlgZentaBar::kCmdSiteURLs, 4, "Site URLs", 2608},
    {CDlgZentaBar::kCmdRemember, 0, "Remember This", 2609},
};

// Each tool bar button is a push button named by its tip, enabled as its
// command is, and a click runs its command once.
TEST_F(BarTest, ToolBarButtonsAreNamedButtonsThatRunTheirCommandOnce) {
  gZBConfigInfoData.SetIndexing(1);  // Remember shown
  Create();
  ASSERT_NE(nullptr, bar_.cool_bar());
  const CCoolToolBar& tool_bar = bar_.cool_bar()->GetToolBar();
  const HWND help_button = tool_bar.ButtonWindow(CDlgZentaBar::kCmdContextHelp);
  ASSERT_NE(0u, help_button);
  EXPECT_EQ("Help", lumora::DescribeWindow(help_button)->text);
  EXPECT_TRUE(IsWindowEnabled(help_button));

  HWND browser = lumora::CreateWindowWithHandler("IEFrame", "Page", WS_VISIBLE, 0, 0, nullptr);
  for (bool page : {false, true}) {
    SCOPED_TRACE(page ? "a page" : "no page");
    if (page) {
      bar_.SetBrowser(browser);
      bar_.ShowPageURL("http://a/", 0);
    }
    for (const ToolBarCase& c : kToolBarButtons) {
      SCOPED_TRACE(c.name);
      const HWND button = tool_bar.ButtonWindow(c.command);
      ASSERT_NE(0u, button);
      const auto info = lumora::DescribeWindow(button);
      EXPECT_EQ("Button", info->class_name);
      EXPECT_EQ(c.name, info->text);
      EXPECT_TRUE(info->visible);
      EXPECT_EQ(page, info->enabled);
      for (CountingPlugIn& p : plug_ins_) p.runs = 0;
      clock_.Advance(3000);  // past Remember's two seconds
      ClickToolBarButton(tool_bar, c.command);
      for (int slot = 0; slot < 8; ++slot) {
        EXPECT_EQ(page && slot == c.slot ? 1 : 0, plug_ins_[slot].runs) << slot;
      }
    }
  }
  // Leaving the page disables them again.
  bar_.SetPageURL("", TRUE);
  EXPECT_FALSE(IsWindowEnabled(tool_bar.ButtonWindow(CDlgZentaBar::kCmdFindSimilar)));
  bar_.SetBrowser(0);
  DestroyWindow(browser);
}

// Context help over a tool bar button shows its command's topic as a
// pop-up: a click on it in context-help mode (as the view makes one too),
// or a help request for the tool bar at the mouse over it.
TEST_F(BarTest, ContextHelpOverEachToolBarButtonGivesItsTopic) {
  gZBConfigInfoData.SetIndexing(1);
  Create();
  ASSERT_NE(nullptr, bar_.cool_bar());
  const CCoolToolBar& tool_bar = bar_.cool_bar()->GetToolBar();
  HWND browser = lumora::CreateWindowWithHandler("IEFrame", "Page", WS_VISIBLE, 0, 0, nullptr);
  bar_.SetBrowser(browser);
  bar_.ShowPageURL("http://a/", 0);
  std::vector<lumora::HelpRequest> help;
  lumora::SetHelpRecorder([&](const lumora::HelpRequest& r) { help.push_back(r); });
  for (const ToolBarCase& c : kToolBarButtons) {
    SCOPED_TRACE(c.name);
    const HWND button = tool_bar.ButtonWindow(c.command);
    for (const char* how : {"click", "view click", "mouse"}) {
      SCOPED_TRACE(how);
      help.clear();
      if (how[0] == 'm') {
        RECT r{};
        GetWindowRect(button, &r);
        HELPINFO info{sizeof(HELPINFO),
                      HELPINFO_WINDOW,
                      static_cast<INT>(AFX_IDW_TOOLBAR),
                      tool_bar.GetSafeHwnd(),
                      0,
                      POINT{r.left + 2, r.top + 2}};
        lumora::ScopedParam token(&info);
        SendMessage(bar_.GetSafeHwnd(), WM_HELP, 0, token.param());
      } else {
        SendMessage(bar_.GetSafeHwnd(), WM_COMMAND, CDlgZentaBar::kCmdContextHelp, 0);
        if (how[0] == 'c') {
          EXPECT_TRUE(lumora::ClickForHelp(button));
        } else {
          ClickToolBarButton(tool_bar, c.command);
        }
      }
      ASSERT_EQ(1u, help.size());
      EXPECT_EQ(c.topic, help[0].topic);
      EXPECT_EQ(0x0008u, help[0].command);  // a pop-up of the topic
    }
    EXPECT_EQ(0, plug_ins_[c.slot].runs);
  }
  lumora::EndContextHelp();
  bar_.SetBrowser(0);
  DestroyWindow(browser);
}

// The menu button is drawn pressed while its menu is open, whether the
// mouse pressed it or a click reached the bar as its command.
TEST_F(BarTest, TheMenuButtonIsPressedWhileItsMenuIsOpen) {
  Create();
  const CLMMenuButton* button = bar_.menu_button();
  ASSERT_NE(nullptr, button);
  std::vector<bool> pressed_while_open;
  std::vector<UINT> first_items;
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    pressed_while_open.push_back(button->pressed());
    first_items.push_back(menu.GetMenuItemID(0));
    return 0;
  });
  const HWND control = bar_.Control(CDlgZentaBar::kMenuButton);
  SendMessage(control, WM_LBUTTONDOWN, 0, 0);
  SendMessage(bar_.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(CDlgZentaBar::kMenuButton, BN_CLICKED),
              static_cast<LPARAM>(control));
  EXPECT_EQ((std::vector<bool>{true, true}), pressed_while_open);
  EXPECT_EQ((std::vector<UINT>{CDlgZentaBar::kCmdHome, CDlgZentaBar::kCmdHome}), first_items);
  EXPECT_FALSE(button->pressed());
}

TEST(LMMenuButtonTest, DrawsItsPressedImageOnlyWhilePressed) {
  KitResources resources;
  for (UINT id = 1; id <= 3; ++id) resources.Set(RT_BITMAP, id, MakePackedDib(9 + id, 8, 4));
  std::vector<std::string> drawn;
  CLMMenuButton button(resources);
  // The bar's part: the menu opens, and the button is drawn meanwhile.
  const auto draw = [&] {
    lumora::DeviceContext dc;
    DRAWITEMSTRUCT dis{
        ODT_BUTTON,         1015, 0, ODA_DRAWENTIRE, ODS_FOCUS, button.GetHwnd(), &dc,
        RECT{0, 0, 20, 20}, 0};
    lumora::ScopedParam p(&dis);
    SendMessage(button.GetHwnd(), OCM_DRAWITEM, 0, p.param());
    drawn.push_back(dc.records().empty() ? "" : dc.records()[0].what);
  };
  const HWND parent = lumora::CreateWindowWithHandler(
      "MenuParent", "", 0, 0, 0, [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_COMMAND && LOWORD(wparam) == CLMMenuButton::kMenuCommand) draw();
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  CreateWindowEx(0, "Button", "LM Menu", WS_CHILD | WS_VISIBLE, 0, 0, 10, 8, parent, 1015);
  ASSERT_TRUE(button.SubclassDlgItem(1015, parent));
  ASSERT_TRUE(button.LoadBitmaps(1, 2, 3));
  draw();
  button.OpenMenu();
  draw();
  // Normal (focused) before and after; pressed, not focused, while open.
  EXPECT_EQ((std::vector<std::string>{"dib 12x8", "dib 11x8", "dib 12x8"}), drawn);
  DestroyWindow(parent);
}

TEST(RunRequestTest, OnlyLinksOfTheLocalServerAreTaken) {
  struct Case {
    const char* url;
    bool taken;
  } cases[] = {
      {"http://127.0.0.1:7654/?pg=q&q=x", true},
      {"HTTP://LOCALHOST:7654/?pg=q", true},
      {"http://127.0.0.1:7654?pg=q", true},
      {"", false},
      {"/usr/bin/xterm", false},
      {"file:///bin/sh", false},
      {"file:///home/user/Desktop/run.desktop", false},
      {"javascript:alert(1)", false},
      {"http://example.com/", false},
      {"http://127.0.0.1:76541/", false},
      {"http://127.0.0.1:7655/", false},
      {"http://127.0.0.1:7654@evil.example/", false},
      {"http://127.0.0.1:7654/ x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.taken, IsLocalServerLink(c.url, 7654));
  }
}

TEST_F(BarTest, RunRequestReachesTheSearchCommandOnlyForALocalLink) {
  Create();
  struct Call {
    CPCPlugIn* search;
    std::string url;
    bool offline;
  };
  std::vector<Call> calls;
  bar_.SetRunRequestAction([&](CPCPlugIn* search, const CString& url, bool offline) {
    calls.push_back({search, url.str(), offline});
  });
  const std::string port = std::to_string(AUseDispatcher().GetPort());
  const std::string local = "http://127.0.0.1:" + port + "/?pg=q&q=word";
  struct Case {
    std::string request;
    WPARAM wparam;
    bool taken;
  } cases[] = {
      {"", 0, false},
      {local, 0, true},
      {local, 1, true},
      {"/bin/sh", 0, false},
      {"file:///bin/sh", 0, false},
      {"javascript:alert(1)", 0, false},
      {"http://example.com/?q=x", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    calls.clear();
    SetRegValue(kZentabarKey, "TIVRunRequest", CString(c.request.c_str()));
    SendMessage(bar_.GetSafeHwnd(), CDlgZentaBar::kRunRequest, c.wparam, 0);
    ASSERT_EQ(c.taken ? 1u : 0u, calls.size());
    if (c.taken) {
      EXPECT_EQ(&plug_ins_[2], calls[0].search);
      EXPECT_EQ(c.request, calls[0].url);
      EXPECT_EQ(c.wparam == 0, calls[0].offline);
    }
  }
  // The request stays in the settings.
  CString left;
  GetRegValue(kZentabarKey, "TIVRunRequest", left);
  EXPECT_STREQ("http://example.com/?q=x", left);
}

// Without a set action the search command opens the link itself. Offline
// (the browser then needs the workaround) the answer is fetched into a
// file, and a link that is not a search opens nothing then.
TEST_F(BarTest, RunRequestOpensTheLinkThroughTheSearchCommand) {
  Create();
  std::vector<std::string> opened;
  lumora::SetShellOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  CString temp;
  ASSERT_TRUE(host_.GetTempDirectory(temp));
  std::filesystem::create_directories(static_cast<const char*>(temp));
  std::vector<std::string> fetched;
  CPCPlugIn::SetOfflineHooks({[&](const CString& url, const CString&) {
                                fetched.push_back(url.str());
                                return true;
                              },
                              nullptr});
  CPCPlugIn::ResetOfflineState();
  OfflineProbes offline;
  offline.internet_get_connected_state = [](uint32_t* flags) {
    *flags = 1;
    return false;
  };
  SetOfflineProbes(offline);
  AOfflineWorkaroundReq::ResetProcessState();

  const std::string local =
      "http://127.0.0.1:" + std::to_string(AUseDispatcher().GetPort()) + "/?pg=q&q=word";
  struct Case {
    std::string request;
    WPARAM wparam;
    std::string opened;  // "" nothing
    size_t fetched;
  } cases[] = {
      {local, 1, local, 0},
      {local, 0, "", 1},
      {"file:///bin/sh", 0, "", 0},
      {"javascript:alert(1)", 1, "", 0},
      {"http://example.com/?q=x", 0, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request + " " + std::to_string(c.wparam));
    opened.clear();
    fetched.clear();
    SetRegValue(kZentabarKey, "TIVRunRequest", CString(c.request.c_str()));
    SendMessage(bar_.GetSafeHwnd(), CDlgZentaBar::kRunRequest, c.wparam, 0);
    EXPECT_EQ(c.fetched, fetched.size());
    if (c.opened.empty()) {
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_EQ(std::vector<std::string>{c.opened}, opened);
    }
  }
  lumora::SetShellOpener(nullptr);
  CPCPlugIn::SetOfflineHooks({});
  CPCPlugIn::ResetOfflineState();
  SetOfflineProbes({});
  AOfflineWorkaroundReq::ResetProcessState();
}

}  // namespace
