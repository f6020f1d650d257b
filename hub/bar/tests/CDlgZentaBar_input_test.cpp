// The bar's search input: what the search command is handed, the history,
// the language menu, ShowQuery, and the search of a browser's selection,
// in this process and against the fake browser program.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "applib/ASearchService.h"
#include "applib/bar_options.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/commands/CPISearch.h"
#include "hub/commands/testing/test_command_host.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/shell/shell_open.h"
#include "platform/testing/test_root.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/cursor.h"
#include "platform/windows/gdi.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_look.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_browser_process.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using L = ASrchSrvLanguage;
using lumora::testing::Eventually;
using tivhook::testing::FakeBrowserProcess;
using namespace tivhook::testing::fake_browser;

struct Handed {
  bool advanced = false;
  std::string simple, boolean, words, from, to;
  int32_t search_space = 0;
  std::string language;
  HWND window = 0;
  bool refine = false;
  HCURSOR cursor = 0;  // while the search ran
};

// Records what the bar hands over instead of opening a search.
class RecordingSearch : public CPISearch {
 public:
  bool SetSimpleQuery(const CString& text) override {
    next_ = Handed{};
    next_.simple = text.str();
    return true;
  }
  bool SetAdvancedQuery(const CString& boolean_expression, const CString& words,
                        const CString& from_date, const CString& to_date) override {
    next_ = Handed{};
    next_.advanced = true;
    next_.boolean = boolean_expression.str();
    next_.words = words.str();
    next_.from = from_date.str();
    next_.to = to_date.str();
    return true;
  }
  bool Search(HWND window, bool refine) override {
    next_.search_space = search_space_id();
    next_.language = language().str();
    next_.window = window;
    next_.refine = refine;
    next_.cursor = GetCursor();
    runs.push_back(next_);
    return succeed;
  }

  std::vector<Handed> runs;
  bool succeed = true;

 private:
  Handed next_;
};

class TestBar : public CDlgZentaBar {
 public:
  explicit TestBar(CommandHost& host) : CDlgZentaBar(&tivhook::IdentifyBrowserWindow, host) {}
  void SetBrowser(HWND window) { m_hBrowser = window; }
};

void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

std::string Text(HWND window) {
  char text[512] = "";
  GetWindowText(window, text, sizeof text);
  return text;
}

std::vector<std::string> History(const CDlgZentaBar& bar) {
  std::vector<std::string> out;
  for (const CString& entry : bar.history().entries()) out.push_back(entry.str());
  return out;
}

class BarInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.SetPlugIn(2, &search_);
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r.text); });
    // English is the default language. The bar's own pages (refine,
    // English and French, French chosen), the files (no refine, no
    // languages) and the web (German chosen, but no longer offered).
    L::DefaultLanguage(L::English);
    auto* browsed = new ASearchService("Browsed", 1004);
    browsed->Refine(1);
    browsed->Languages().Set(L::English);
    browsed->Languages().Set(L::French);
    browsed->Languages().CurrentLanguage(L::French);
    auto* files = new ASearchService("Files", 1005);
    auto* web = new ASearchService("Web", 1006);
    web->Languages().Set(L::English);
    web->Languages().SetCurrentRaw(L::German);
    for (ASearchService* service : {browsed, files, web}) {
      service->LINKIndex(static_cast<uint32_t>(service->LINKIdent() - 1000));
      tree_.Add(service, 0);
    }
    g_lSelectedScopeId = 4;
    InitBar(bar_);
  }
  void TearDown() override {
    for (int slot = 0; slot < 8; ++slot) host_.SetPlugIn(slot, nullptr);
    lumora::SetMessageBoxSink(nullptr);
    lumora::SetShellOpener(nullptr);
    lumora::SetClock(nullptr);
    g_lSelectedScopeId = 0;
  }
  void InitBar(TestBar& bar) {
    bar.SetScopeTreeSource([this] { return &tree_; });
  }
  void Create() { ASSERT_TRUE(bar_.Create()); }
  HWND Control(UINT id) { return bar_.Control(id); }
  void Command(UINT id, WORD notification = 0) {
    SendMessage(bar_.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, notification), 0);
  }
  void Select(long scope) {
    g_lSelectedScopeId = scope;
    bar_.SelectSearchSpace();
  }
  // What the menu loop tells the bar before `menu` shows.
  void OpenMenu(lumora::Menu* menu, LPARAM position) {
    lumora::ScopedParam token(menu);
    SendMessage(bar_.GetSafeHwnd(), WM_INITMENUPOPUP, static_cast<WPARAM>(token.param()), position);
  }
  void SetDate(int choice) {
    lumora::SetListSelection(Control(CDlgZentaBar::kDateList), choice);
    Command(CDlgZentaBar::kDateList, 1);  // CBN_SELCHANGE
  }

  hub::testing::TestCommandHost host_;
  RecordingSearch search_;
  AFolderTree tree_;
  TestBar bar_{host_};
  std::vector<std::string> boxes_;
};

TEST_F(BarInputTest, SearchAndRefineHandOverTheFieldsOfTheMode) {
  Create();
  // The fields, the command and the run's outcome; then what the search
  // command got (the query is the simple one or the advanced words).
  struct Case {
    const char* name;
    bool advanced;
    const char* simple;
    const char* words;
    const char* boolean;
    int date;
    const char* start;
    const char* end;
    UINT command;
    bool succeed;
    const char* want_query;
    const char* want_boolean;
    const char* want_from;
    const char* want_to;
    bool want_refine;
    bool into_history;
  };
  constexpr UINT kSearch = CDlgZentaBar::kSearchButton;
  const Case cases[] = {
      // clang-format off
      {"simple, trimmed", false, "  wind farm \t", "", "", 0, "", "", kSearch, true,
       "wind farm", "", "", "", false, true},
      {"refine from the menu", false, "solar", "", "", 0, "", "", CDlgZentaBar::kCmdRefine, true,
       "solar", "", "", "", true, true},
      {"a failed run is not remembered", false, "tidal", "", "", 0, "", "",
       CDlgZentaBar::kCmdSearch, false, "tidal", "", "", "", false, false},
      {"empty, no browser: the empty query", false, "", "", "", 0, "", "", kSearch, true,
       "", "", "", "", false, false},
      {"advanced, specified dates as typed", true, "", " turbine ", " a AND b ", 9, "1/1/99", "",
       kSearch, true, "turbine", "a AND b", "1/1/99", "", false, false},
      {"advanced, specified but empty", true, "", "hub", "", 9, "", "",
       CDlgZentaBar::kRefineButton, true, "hub", "", "", "", true, false},
      {"advanced, any time ignores typed dates", true, "", "blade", "", 0, "2/2/99", "3/3/99",
       kSearch, true, "blade", "", "", "", false, false},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (bar_.advanced() != c.advanced) Command(CDlgZentaBar::kCmdAdvanced);
    SetWindowText(Control(CDlgZentaBar::kQueryCombo), c.simple);
    SetWindowText(Control(CDlgZentaBar::kAdvancedQuery), c.words);
    SetWindowText(Control(CDlgZentaBar::kBooleanEdit), c.boolean);
    SetDate(c.date);
    SetWindowText(Control(CDlgZentaBar::kStartDate), c.start);
    SetWindowText(Control(CDlgZentaBar::kEndDate), c.end);
    search_.succeed = c.succeed;
    search_.runs.clear();
    const size_t history_size = bar_.history().entries().size();
    Command(c.command);
    ASSERT_EQ(1u, search_.runs.size());
    const Handed& got = search_.runs[0];
    EXPECT_EQ(c.advanced, got.advanced);
    EXPECT_EQ(c.want_query, c.advanced ? got.words : got.simple);
    EXPECT_EQ(c.want_boolean, got.boolean);
    EXPECT_EQ(c.want_from, got.from);
    EXPECT_EQ(c.want_to, got.to);
    EXPECT_EQ(4, got.search_space);
    EXPECT_EQ(L::Map(L::French).Code.str(), got.language);
    EXPECT_EQ(c.want_refine, got.refine);
    EXPECT_EQ(0u, got.window);
    // The wait cursor shows while the search runs, and only then.
    EXPECT_EQ(IDC_WAIT, got.cursor);
    EXPECT_EQ(IDC_ARROW, GetCursor());
    if (c.into_history) {
      EXPECT_EQ(c.want_query, History(bar_).front());
    } else {
      EXPECT_EQ(history_size, bar_.history().entries().size());
    }
  }
  // The date edits follow "Specify...".
  SetDate(9);
  EXPECT_TRUE(IsWindowEnabled(Control(CDlgZentaBar::kStartDate)));
  SetDate(3);
  EXPECT_FALSE(IsWindowEnabled(Control(CDlgZentaBar::kEndDate)));
  EXPECT_FALSE(IsWindowEnabled(Control(CDlgZentaBar::kFromLabel)));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(BarInputTest, WithoutASearchCommandNothingIsSentAndTheUserIsTold) {
  Create();
  host_.SetPlugIn(2, nullptr);
  SetWindowText(Control(CDlgZentaBar::kQueryCombo), "wind");
  Command(CDlgZentaBar::kCmdSearch);
  Command(CDlgZentaBar::kRefineButton);
  EXPECT_EQ((std::vector<std::string>{"Cannot perform a search.", "Cannot perform a refine."}),
            boxes_);
  EXPECT_TRUE(bar_.history().entries().empty());
}

TEST_F(BarInputTest, EnterSearchesOnlyFromAQueryField) {
  Create();
  SetWindowText(Control(CDlgZentaBar::kQueryCombo), "enter");
  SetFocus(Control(CDlgZentaBar::kSearchButton));
  Command(IDOK);
  EXPECT_TRUE(search_.runs.empty());
  SetFocus(Control(CDlgZentaBar::kQueryCombo));
  Command(IDOK);
  ASSERT_EQ(1u, search_.runs.size());
  EXPECT_EQ("enter", search_.runs[0].simple);
  // In advanced mode the combo is no query field; the Boolean edit is.
  Command(CDlgZentaBar::kCmdAdvanced);
  SetFocus(Control(CDlgZentaBar::kQueryCombo));
  Command(IDOK);
  EXPECT_EQ(1u, search_.runs.size());
  SetFocus(Control(CDlgZentaBar::kBooleanEdit));
  Command(IDOK);
  EXPECT_EQ(2u, search_.runs.size());
}

TEST_F(BarInputTest, HistoryKeepsThirtyTwoDistinctQueriesAcrossRestarts) {
  {
    TestBar first(host_);
    InitBar(first);
    ASSERT_TRUE(first.Create());
    const HWND combo = first.Control(CDlgZentaBar::kQueryCombo);
    for (int i = 0; i < 33; ++i) {
      SetWindowText(combo, ("query " + std::to_string(i)).c_str());
      SendMessage(first.GetSafeHwnd(), WM_COMMAND, CDlgZentaBar::kCmdSearch, 0);
    }
    ASSERT_EQ(32u, first.history().entries().size());
    EXPECT_EQ("query 32", History(first).front());
    EXPECT_EQ("query 1", History(first).back());
    EXPECT_EQ(History(first), lumora::GetListItems(combo));
    // A repeat moves to the top: the typed text equals an entry, so the
    // selection is asked for first; no browser, so the typed text is searched.
    SetWindowText(combo, "query 5");
    SendMessage(first.GetSafeHwnd(), WM_COMMAND, CDlgZentaBar::kCmdSearch, 0);
    EXPECT_EQ("query 5", History(first).front());
    EXPECT_EQ(32u, first.history().entries().size());
    EXPECT_EQ(History(first), lumora::GetListItems(combo));
  }
  Create();
  ASSERT_EQ(32u, bar_.history().entries().size());
  EXPECT_EQ("query 5", History(bar_).front());
  EXPECT_EQ(History(bar_), lumora::GetListItems(Control(CDlgZentaBar::kQueryCombo)));
}

TEST_F(BarInputTest, ShowQueryFillsTheFieldOfTheMode) {
  Create();
  bar_.ShowQuery("similar words");
  EXPECT_EQ("similar words", Text(Control(CDlgZentaBar::kQueryCombo)));
  EXPECT_EQ("similar words", History(bar_).front());
  Command(CDlgZentaBar::kCmdAdvanced);
  struct Case {
    const char* text;
    const char* words;
    const char* boolean;
  } const cases[] = {
      {"link:http://a/", "", "link:http://a/"},
      {"plain words", "plain words", ""},
      {"url:http://b/", "", "url:http://b/"},
      {"links:x", "links:x", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bar_.ShowQuery(c.text);
    EXPECT_EQ(c.words, Text(Control(CDlgZentaBar::kAdvancedQuery)));
    EXPECT_EQ(c.boolean, Text(Control(CDlgZentaBar::kBooleanEdit)));
  }
  EXPECT_EQ(1u, bar_.history().entries().size());
}

TEST_F(BarInputTest, ChosenSearchSpaceSetsRefineChooserTooltipAndLanguages) {
  Create();
  ASSERT_NE(nullptr, bar_.chooser());
  EXPECT_EQ("Browsed", Text(Control(CDlgZentaBar::kChooser)));
  // A choice in the pop-up shows the service and runs the bar's handler.
  g_lSelectedScopeId = 5;
  bar_.chooser()->ShowSelected();
  EXPECT_EQ("Files", Text(Control(CDlgZentaBar::kChooser)));
  EXPECT_FALSE(bar_.refine_shown());
  EXPECT_STREQ("Show Files home page", bar_.home_tooltip());
  RECT chooser{};
  GetWindowRect(Control(CDlgZentaBar::kChooser), &chooser);
  const lumora::DeviceContext dc;
  EXPECT_EQ(dc.GetTextExtent("Files").cx + 16 + 10, chooser.right - chooser.left);
  // Files offers no languages: only the default, grayed.
  ASSERT_EQ(1u, bar_.languages().size());
  EXPECT_STREQ("Default", bar_.language_display());
  EXPECT_EQ(L::Map(L::Default).Code, bar_.language_code());
}

TEST_F(BarInputTest, LanguageMenuFollowsTheServiceAndReachesTheDispatcher) {
  // Stands in for the running dispatcher's control window.
  std::vector<std::pair<WPARAM, LPARAM>> updates;
  const HWND dispatcher = lumora::CreateWindowWithHandler(
      "DispatcherStandIn", "Running Dispatcher Update Window", 0, 0, 0,
      [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_DISPATCHER_SET_LANGUAGE) updates.emplace_back(wparam, lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  Create();
  lumora::Menu* bar_menu = bar_.BarMenu();
  ASSERT_NE(nullptr, bar_menu);
  const std::string default_name = L::Map(L::DefaultLanguage(false)).EnglishName.str();

  // Browsed: default and French offered, French chosen.
  lumora::Menu* languages = bar_menu->GetSubMenu(3);
  ASSERT_NE(nullptr, languages);
  ASSERT_EQ(3, languages->GetMenuItemCount());
  EXPECT_EQ("Default ( " + default_name + " )", languages->GetMenuString(0, MF_BYPOSITION));
  EXPECT_EQ(2024u, languages->GetMenuItemID(0));
  EXPECT_EQ("English", languages->GetMenuString(2025, MF_BYCOMMAND));
  EXPECT_EQ("French", languages->GetMenuString(2026, MF_BYCOMMAND));
  EXPECT_STREQ("French", bar_.language_display());
  EXPECT_EQ("French", Text(Control(CDlgZentaBar::kLanguage)));
  OpenMenu(languages, 3);
  EXPECT_EQ(MF_CHECKED, languages->GetMenuState(2, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_EQ(0u, languages->GetMenuState(0, MF_BYPOSITION) & (MF_CHECKED | MF_GRAYED));

  // Choosing the default: the tree, the display and the running dispatcher.
  Command(2024);
  Pump();
  auto* browsed = dynamic_cast<ASearchService*>(tree_.FindIndex(4));
  EXPECT_EQ(L::Default, browsed->Languages().CurrentLanguage());
  EXPECT_STREQ((default_name + "*").c_str(), bar_.language_display());
  EXPECT_EQ(L::Map(L::Default).Code, bar_.language_code());
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{4, 0}}), updates);
  // The label and the display end up equally wide.
  RECT label{}, display{};
  GetWindowRect(Control(CDlgZentaBar::kSearchLabel), &label);
  GetWindowRect(Control(CDlgZentaBar::kLanguage), &display);
  EXPECT_EQ(label.right - label.left, display.right - display.left);

  // Web lost its chosen German: a plain grayed "&Languages", no code sent,
  // even after the menu opened.
  Select(6);
  EXPECT_EQ(nullptr, bar_menu->GetSubMenu(3));
  EXPECT_EQ(3023u, bar_menu->GetMenuItemID(3));
  EXPECT_EQ("&Languages", bar_menu->GetMenuString(3, MF_BYPOSITION));
  OpenMenu(bar_menu, 0);
  EXPECT_EQ(MF_GRAYED, bar_menu->GetMenuState(3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_TRUE(bar_.language_display().IsEmpty());
  SetWindowText(Control(CDlgZentaBar::kQueryCombo), "berlin");
  Command(CDlgZentaBar::kCmdSearch);
  ASSERT_EQ(1u, search_.runs.size());
  EXPECT_EQ("", search_.runs[0].language);

  // Files lacks the default language: its only entry is grayed.
  Select(5);
  languages = bar_menu->GetSubMenu(3);
  ASSERT_NE(nullptr, languages);
  OpenMenu(languages, 3);
  EXPECT_EQ(MF_GRAYED, languages->GetMenuState(0, MF_BYPOSITION) & MF_GRAYED);
  // A command past the list empties code and display; nothing is sent.
  Command(2030);
  Pump();
  EXPECT_TRUE(bar_.language_code().IsEmpty());
  EXPECT_EQ(1u, updates.size());
  DestroyWindow(dispatcher);
}

// A double click on the language display opens the "&Languages" sub-menu
// under it; the language a person picks there reaches the running
// dispatcher and the tree, and the focus goes back to the query.
TEST_F(BarInputTest, DoubleClickOnTheLanguageDisplayOpensTheLanguageMenu) {
  std::vector<std::pair<WPARAM, LPARAM>> updates;
  const HWND dispatcher = lumora::CreateWindowWithHandler(
      "DispatcherStandIn", "Running Dispatcher Update Window", 0, 0, 0,
      [&](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_DISPATCHER_SET_LANGUAGE) updates.emplace_back(wparam, lparam);
        return DefWindowProc(hwnd, message, wparam, lparam);
      });
  Create();
  std::vector<std::string> shown;
  lumora::SetMenuDriver([&](const lumora::Menu& menu) -> UINT {
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
      shown.push_back(menu.GetMenuString(static_cast<UINT>(i), MF_BYPOSITION));
    }
    return 2025;  // English
  });
  SetFocus(Control(CDlgZentaBar::kChooser));
  const HWND display = Control(CDlgZentaBar::kLanguage);
  SendMessage(display, WM_LBUTTONDBLCLK, 0, MAKELPARAM(2, 2));
  lumora::SetMenuDriver(nullptr);
  Pump();
  const std::string default_name = L::Map(L::DefaultLanguage(false)).EnglishName.str();
  EXPECT_EQ((std::vector<std::string>{"Default ( " + default_name + " )", "English", "French"}),
            shown);
  RECT r{};
  GetWindowRect(display, &r);
  EXPECT_EQ(r.left + 3, lumora::LastMenuTrackPoint().x);
  EXPECT_EQ(r.bottom - 1, lumora::LastMenuTrackPoint().y);
  EXPECT_EQ(Control(CDlgZentaBar::kQueryCombo), GetFocus());
  auto* browsed = dynamic_cast<ASearchService*>(tree_.FindIndex(4));
  EXPECT_EQ(L::English, browsed->Languages().CurrentLanguage());
  EXPECT_EQ("English", Text(display));
  EXPECT_EQ((std::vector<std::pair<WPARAM, LPARAM>>{{4, L::English}}), updates);
  // The display shows its text in a normal-weight italic font.
  lumora::LOGFONT font;
  ASSERT_TRUE(lumora::GetFontDescription(
      static_cast<lumora::HFONT>(SendMessage(display, WM_GETFONT, 0, 0)), &font));
  EXPECT_EQ(CDlgZentaBar::kLanguageFontHeight, font.lfHeight);
  EXPECT_EQ(lumora::FW_NORMAL, font.lfWeight);
  EXPECT_EQ(1, font.lfItalic);
  DestroyWindow(dispatcher);
}

// "&Languages" in the bar menu is as enabled as the first item of its
// sub-menu: the default language, grey where the service lacks it.
TEST_F(BarInputTest, LanguagesItemTakesTheStateOfItsFirstEntry) {
  Create();
  lumora::Menu* bar_menu = bar_.BarMenu();
  ASSERT_NE(nullptr, bar_menu);
  const struct {
    long space;
    UINT grayed;
  } cases[] = {{5, MF_GRAYED}, {4, 0}, {5, MF_GRAYED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    Select(c.space);
    ASSERT_NE(nullptr, bar_menu->GetSubMenu(3));
    OpenMenu(bar_menu, 0);
    EXPECT_EQ(c.grayed, bar_menu->GetMenuState(3, MF_BYPOSITION) & MF_GRAYED);
  }
}

// Switching to advanced mode enables the date edits by the date choice,
// whichever way the choice was made.
TEST_F(BarInputTest, AdvancedModeEnablesTheDateEditsByTheDateChoice) {
  Create();
  ASSERT_FALSE(bar_.advanced());
  for (int choice : {static_cast<int>(DateSpec::Specify), 0, static_cast<int>(DateSpec::Specify)}) {
    SCOPED_TRACE(choice);
    // Selected without the list's notification, as a settings reload does.
    lumora::SetListSelection(Control(CDlgZentaBar::kDateList), choice);
    Command(CDlgZentaBar::kCmdAdvanced);
    ASSERT_TRUE(bar_.advanced());
    const bool specify = choice == DateSpec::Specify;
    for (UINT id : {CDlgZentaBar::kStartDate, CDlgZentaBar::kEndDate, CDlgZentaBar::kFromLabel,
                    CDlgZentaBar::kToLabel}) {
      EXPECT_EQ(specify, IsWindowEnabled(Control(id)) != FALSE) << id;
    }
    Command(CDlgZentaBar::kCmdAdvanced);
  }
}

// Selection searches against a frame in this process, on a manual clock.
class SelectionPollTest : public BarInputTest {
 protected:
  void SetUp() override {
    lumora::SetClock(&clock_);
    BarInputTest::SetUp();
  }
  lumora::ManualClock clock_;
};

TEST_F(SelectionPollTest, ABrowserThatNeverCopiesIsPolledThenTheTypedQuerySearched) {
  Create();
  const auto frame = tivhook::testing::BuildPatternFrame(1);  // a kind-1 browser
  bar_.SetBrowser(frame.top);
  int polls = 0;
  const HWND rich = Control(CDlgZentaBar::kRichEdit);
  auto previous = std::make_shared<lumora::WindowHandler>();
  *previous = lumora::SetWindowHandler(rich, [&, previous](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == lumora::kEmCanPaste) ++polls;
    return (*previous)(h, m, w, l);
  });
  bar_.ShowQuery("remembered");
  ASSERT_TRUE(OpenClipboard(1) && lumora::SetClipboardText("old") && CloseClipboard());
  Command(CDlgZentaBar::kCmdSearch);
  EXPECT_EQ(std::nullopt, lumora::GetClipboardText());  // emptied for the copy
  EXPECT_TRUE(search_.runs.empty());
  int expected = 0;
  for (uint64_t interval : {10, 20, 40, 80, 160, 300}) {
    SCOPED_TRACE(interval);
    EXPECT_EQ(interval, bar_.clipboard_interval());
    EXPECT_EQ(IDC_WAIT, GetCursor());
    clock_.Advance(interval - 1);
    Pump();
    EXPECT_EQ(expected, polls);
    clock_.Advance(1);
    Pump();
    EXPECT_EQ(++expected, polls);
  }
  EXPECT_EQ(0u, bar_.clipboard_interval());
  ASSERT_EQ(1u, search_.runs.size());
  EXPECT_EQ("remembered", search_.runs[0].simple);
  EXPECT_EQ(frame.top, search_.runs[0].window);
  EXPECT_EQ(IDC_WAIT, search_.runs[0].cursor);
  EXPECT_EQ(IDC_ARROW, GetCursor());
  clock_.Advance(1000);
  Pump();
  EXPECT_EQ(6, polls);
  DestroyWindow(frame.top);
}

TEST_F(SelectionPollTest, AnExplorer3WithoutItsHtmlWindowGivesTheTypedQueryAtOnce) {
  Create();
  const auto frame = tivhook::testing::BuildPatternFrame(8);  // kind 4, no HTML window
  bar_.SetBrowser(frame.top);
  ASSERT_TRUE(OpenClipboard(1) && lumora::SetClipboardText("keep") && CloseClipboard());
  SetWindowText(Control(CDlgZentaBar::kQueryCombo), "");
  Command(CDlgZentaBar::kCmdSearch);
  ASSERT_EQ(1u, search_.runs.size());
  EXPECT_EQ("", search_.runs[0].simple);
  EXPECT_EQ(0u, bar_.clipboard_interval());
  // The user's clipboard is left alone when no copy can be asked for.
  EXPECT_EQ("keep", lumora::GetClipboardText().value_or(""));
  DestroyWindow(frame.top);
}

TEST_F(SelectionPollTest, AnExplorer3IsAskedThroughItsHtmlWindow) {
  Create();
  const auto frame = tivhook::testing::BuildPatternFrame(8);
  const HWND view = FindWindowEx(frame.top, 0, "Shell DocObject View", nullptr);
  std::vector<UINT> frame_heard;
  lumora::SetWindowHandler(frame.top, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m >= 0xC000) frame_heard.push_back(m);
    return DefWindowProc(h, m, w, l);
  });
  // The HTML window copies when asked.
  lumora::CreateWindowWithHandler("HTML_Internet Explorer", "", WS_CHILD, view, 32626,
                                  [](HWND h, UINT m, WPARAM w, LPARAM l) {
                                    if (m == WM_COMMAND && w == 13 && OpenClipboard(h)) {
                                      lumora::SetClipboardText(" hello\tworld ");
                                      CloseClipboard();
                                    }
                                    return DefWindowProc(h, m, w, l);
                                  });
  bar_.SetBrowser(frame.top);
  Command(CDlgZentaBar::kCmdSearch);
  Pump();  // the two posted requests
  EXPECT_EQ(std::vector<UINT>{49247}, frame_heard);
  clock_.Advance(10);
  Pump();
  ASSERT_EQ(1u, search_.runs.size());
  EXPECT_EQ("\"hello world\"", search_.runs[0].simple);
  DestroyWindow(frame.top);
}

TEST_F(BarInputTest, SelectedTextOfEachBrowserKindIsSearchedQuoted) {
  Create();
  struct Case {
    const char* program;
    int row;
    int kind;
    bool html_view;
    LRESULT requests;
    bool advanced;
  } const cases[] = {
      {"netscape", 1, 1, false, 1, false},
      // From another process only the frame hears a request.
      {"iexplore", 8, 4, true, 2, false},
      {"iexplore", 10, 5, false, 8, true},
  };
  const std::string quoted = "\"caf\xE9 au lait\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    FakeBrowserProcess browser(c.program, {std::to_string(c.row)}, Pump);
    int kind = 0, depth = 0;
    ASSERT_EQ(browser.frame(), tivhook::IdentifyBrowserWindow(browser.frame(), &kind, &depth));
    ASSERT_EQ(c.kind, kind);
    if (c.html_view) {
      ASSERT_EQ(1, browser.Command(kHtmlView));
    }
    ASSERT_EQ(1, browser.Command(kSelect, "0 caf\xC3\xA9\r\n  au\tlait"));
    bar_.SetBrowser(browser.frame());
    if (bar_.advanced() != c.advanced) Command(CDlgZentaBar::kCmdAdvanced);
    SetWindowText(Control(CDlgZentaBar::kQueryCombo), "");
    SetWindowText(Control(CDlgZentaBar::kAdvancedQuery), "");
    SetWindowText(Control(CDlgZentaBar::kBooleanEdit), "");
    search_.runs.clear();
    Command(CDlgZentaBar::kCmdSearch);
    EXPECT_TRUE(Eventually([&] {
      Pump();
      return !search_.runs.empty();
    }));
    EXPECT_EQ(c.requests, browser.Command(kRequests));
    ASSERT_EQ(1u, search_.runs.size());
    EXPECT_EQ(quoted, c.advanced ? search_.runs[0].words : search_.runs[0].simple);
    EXPECT_EQ(quoted,
              Text(Control(c.advanced ? CDlgZentaBar::kAdvancedQuery : CDlgZentaBar::kQueryCombo)));
    if (!c.advanced) {
      EXPECT_EQ(quoted, History(bar_).front());
    }
    bar_.SetBrowser(0);
  }
}

TEST_F(BarInputTest, EnterOpensTheChosenSpacesLocalSearch) {
  host_.SetPlugIn(2, nullptr);
  CPISearch search;
  host_.SetPlugIn(2, &search);
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::TestRoot()));
  std::vector<std::string> opened;
  lumora::SetShellOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Create();
  // A browser without a controller: the shell opens the search.
  const auto frame = tivhook::testing::BuildPatternFrame(7);
  bar_.SetBrowser(frame.top);
  SetWindowText(Control(CDlgZentaBar::kQueryCombo), "lumora");
  SetFocus(Control(CDlgZentaBar::kQueryCombo));
  Command(IDOK);
  const std::string port = std::to_string(AUseDispatcher().GetPort());
  ASSERT_EQ(1u, opened.size());
  EXPECT_EQ("http://127.0.0.1:" + port + "/?pg=q&svc=4&kl=fr&req=s&q=lumora", opened[0]);
  EXPECT_EQ("lumora", History(bar_).front());
  EXPECT_TRUE(boxes_.empty());
  DestroyWindow(frame.top);
}

}  // namespace

namespace {

// Home and New Search open the chosen space's page with no query and no
// language; New Search first empties every query field and puts the
// default date choice back, Home leaves the fields as they are.
TEST_F(BarInputTest, HomeAndNewSearchOpenTheSpacesPage) {
  host_.SetPlugIn(2, nullptr);
  CPISearch search;
  host_.SetPlugIn(2, &search);
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::TestRoot()));
  std::vector<std::string> opened;
  lumora::SetShellOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Create();
  const int default_date = lumora::GetListSelection(Control(CDlgZentaBar::kDateList));
  const std::string page = "http://127.0.0.1:" + std::to_string(AUseDispatcher().GetPort()) +
                           "/?pg=q&svc=4&req=d";  // the space's own page
  const UINT fields[] = {CDlgZentaBar::kQueryCombo, CDlgZentaBar::kBooleanEdit,
                         CDlgZentaBar::kAdvancedQuery, CDlgZentaBar::kStartDate,
                         CDlgZentaBar::kEndDate};
  const struct {
    UINT command;
    bool cleared;
  } cases[] = {
      {CDlgZentaBar::kHomeButton, false},
      {CDlgZentaBar::kCmdHome, false},
      {CDlgZentaBar::kCmdNewSearch, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    opened.clear();
    for (UINT id : fields) SetWindowText(Control(id), "tidal");
    SetDate(default_date == DateSpec::Specify ? 0 : DateSpec::Specify);
    Command(c.command);
    ASSERT_EQ(1u, opened.size());
    EXPECT_EQ(page, opened[0]);
    for (UINT id : fields) EXPECT_EQ(c.cleared ? "" : "tidal", Text(Control(id))) << id;
    EXPECT_EQ(c.cleared,
              default_date == lumora::GetListSelection(Control(CDlgZentaBar::kDateList)));
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(BarInputTest, HomeWithoutASearchCommandTellsTheUser) {
  host_.SetPlugIn(2, nullptr);
  Create();
  Command(CDlgZentaBar::kCmdNewSearch);
  EXPECT_EQ(std::vector<std::string>{"Cannot bring up the initial search page."}, boxes_);
}

}  // namespace
