// The toolbar program as the product runs it: the resident indexer of
// run.sh (TIV_BRINDO --serve) starts it once it serves, as the start-up
// does, unless the bar's "cStartZentaBar" says no; a second indexer starts
// no second bar; Ctrl-C ends both cleanly, and Ctrl-C to the indexer alone
// ends the bar too, with what the bar told the indexer stored. And a person's
// search through the bar in the settings pages, in headless Chromium: the
// results page reaches the opener as a local-server address, and it lists
// the documents; back on the bar, every button is named (the tool bar's
// too) and the LM Menu's New Search, in the menu the bar's process shows
// as a window, empties the query. Its Advanced Search lists what its
// Boolean field selects. Screenshots of the bar's page and its menu go to
// <build>/artifacts/ for a person to look at.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "applib/AFolder.h"
#include "applib/AFolderTree.h"
#include "applib/AOfflineWorkaroundReq.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "hub/bar/CLangInfo.h"
#include "hub/tests/page_steps.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/kernel/process.h"
#include "platform/testing/pipe_browser.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/program.h"
#include "platform/testing/recording_programs.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

namespace fs = std::filesystem;
using hub::testing::Observed;
using hub::testing::Shows;
using lumora::testing::Eventually;
using lumora::testing::PipeBrowser;
using lumora::testing::Program;
using lumora::testing::RecordingPrograms;
using lumora::testing::TestRoot;

constexpr char kTitle[] = "Lumora Trovix";
constexpr char kBarKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar";
constexpr char kIndexerKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Brindo";

// An installation as run.sh leaves it: the settings of a first run, the
// search tree, and the toolbar program with its hook library in the
// install folder. The indexer ends the other programs when it quits.
bool SetUpProduct() {
  if (!lumora::testing::SetUpIndexerRoot({.app_files = {BRINDO_TEMPLATE}})) return false;
  const std::string app = TestRoot() + "/app";
  for (const char* file : {"ZentaHub", "libTivHook.so"}) {
    fs::copy_file(lumora::testing::BinDir() + "/" + file, app + "/" + file);
  }
  SetRegValue(kIndexerKey, "EndOtherPrograms", 1u);
  return true;
}

// Whether the bar's window shows; false as soon as no bar is running.
bool BarWindowShown() {
  Eventually([] {
    return FindWindow("#32770", kTitle) != 0 || lumora::FindProcessesByName("ZentaHub").empty();
  });
  return FindWindow("#32770", kTitle) != 0;
}

TEST(ZentaHubRunTest, TheServingIndexerStartsOneBarUnlessTheSettingSaysNo) {
  struct Case {
    const char* name;
    std::optional<uint32_t> start_bar;  // nullopt: as setup wrote it (first)
    size_t bars;
  };
  const Case cases[] = {
      {"as setup writes it", std::nullopt, 1},
      {"1", 1u, 1},
      {"0", 0u, 0},
      {"2", 2u, 0},
  };
  ASSERT_TRUE(SetUpProduct());
  uint32_t written = 0;
  ASSERT_TRUE(GetRegValue(kBarKey, "cStartZentaBar", &written));
  EXPECT_EQ(written, 1u);
  // The cases run in turn on one installation, the setting changed between.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.start_bar) SetRegValue(kBarKey, "cStartZentaBar", *c.start_bar);

    lumora::testing::ProcessGuard leftovers({"TIV_BRINDO", "ZentaHub"});
    std::optional<Program> indexer;
    ASSERT_NE(lumora::testing::ServeIndexer(indexer), 0) << indexer->Output();
    // The bar starts before the search address is told.
    ASSERT_EQ(lumora::FindProcessesByName("ZentaHub").size(), c.bars);
    if (c.bars != 0) {
      ASSERT_TRUE(BarWindowShown());
      const pid_t bar = lumora::FindProcessesByName("ZentaHub").front();

      // A second run finds the indexer running: it ends, and the bar
      // stays the one there was.
      Program second({"TIV_BRINDO", "--serve"}, TestRoot() + "/second.txt");
      EXPECT_EQ(second.Wait(60000), 1) << second.Output();
      EXPECT_EQ(lumora::FindProcessesByName("ZentaHub"), std::vector<pid_t>{bar});
    }

    // Ctrl-C in the terminal reaches both: each ends cleanly (the bar
    // clears its thread's value as it ends).
    for (pid_t bar : lumora::FindProcessesByName("ZentaHub")) {
      EXPECT_EQ(lumora::EndProcess(bar, SIGINT), ERROR_SUCCESS);
    }
    indexer->Signal(SIGINT);
    EXPECT_EQ(indexer->Wait(60000), 0) << indexer->Output();
    EXPECT_TRUE(Eventually([] {
      return lumora::FindProcessesByName("ZentaHub").empty() && FindWindow("#32770", kTitle) == 0;
    }));
    uint32_t thread_id = 0;
    GetRegValue(kZentabarKey, kZBThreadIDValue, &thread_id);
    EXPECT_EQ(thread_id, 0u);
  }
}

// The language the stored tree gives the web service; -1 when unknown.
int StoredWebLanguage() {
  if (!DispatcherApp().Server().Config().LoadTree(AFolderTree::kValueName)) return -1;
  return DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) {
    auto* web = dynamic_cast<ASearchService*>(tree.FindIdent(1005));
    return web == nullptr ? -1 : static_cast<int>(web->Languages().CurrentLanguage());
  });
}

// A published window of the test's own, as another program's. Each
// message the bar's end sends to every window (WM_NULL) is run while the
// bar waits for it: the window holds the bar where it is (SIGSTOP), asks
// the indexer, which is waiting for the bar to end, and notes whether the
// indexer answered, then lets the bar go on. The bar gives each window only
// a short while, which a busy machine can use up before an answer comes;
// held, it is there however long the answer takes. The bar is known by its
// process id from the start, so that nothing slow comes before the hold.
// An indexer that waits without answering answers, if at all, only once
// its whole wait for the bar has run out (20 s): the window's bound is
// well within that.
class Observer {
 public:
  Observer(HWND indexer, pid_t bar) : indexer_(indexer), bar_(bar) {
    lumora::SetCrossProcessTimeout(kAnswerBoundMs);
    hwnd_ = lumora::CreateWindowWithHandler(
        "Observer", "observer", 0, 0, 0, [this](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
          if (m != WM_NULL) return 0;
          // The indexer's own WM_NULL, once the bar has gone, is no note;
          // nor is a bar's that ended before it could be held.
          if (!Hold(bar_)) return 0;
          DWORD ignored = 0;
          notes_.push_back(
              SendMessageTimeout(indexer_, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerBoundMs, &ignored));
          kill(bar_, SIGCONT);
          return 0;
        });
  }
  ~Observer() {
    DestroyWindow(hwnd_);
    lumora::SetCrossProcessTimeout(kDefaultBoundMs);
  }
  Observer(const Observer&) = delete;
  Observer& operator=(const Observer&) = delete;

  bool Publish() { return hwnd_ != 0 && lumora::PublishWindow(hwnd_); }
  // For each WM_NULL of the bar's end: whether the indexer answered while
  // the bar was held.
  const std::vector<bool>& notes() const { return notes_; }

 private:
  static constexpr uint32_t kAnswerBoundMs = 12000;
  static constexpr uint32_t kDefaultBoundMs = 5000;
  // Stops `pid` and waits until it shows as stopped; false when it had
  // ended (or was ending) instead, after which it is let go.
  static bool Hold(pid_t pid) {
    if (kill(pid, SIGSTOP) != 0) return false;
    char state = 0;
    Eventually([&] {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      const size_t paren = line.rfind(')');
      state = paren == std::string::npos || paren + 2 >= line.size() ? 'X' : line[paren + 2];
      return state != 'R' && state != 'S' && state != 'D';
    });
    if (state == 'T') return true;
    kill(pid, SIGCONT);
    return false;
  }
  HWND indexer_;
  pid_t bar_;
  HWND hwnd_ = 0;
  std::vector<bool> notes_;  // only the test's thread touches it
};

// Ctrl-C reaches only the indexer (run.sh's foreground program). It ends
// the bar before it stops its servers and answers the bar's last messages
// while it waits for it; both end cleanly, and the language chosen in the
// bar, which the indexer keeps in its tree until it stores it, is stored.
TEST(ZentaHubRunTest, CtrlCToTheIndexerEndsTheBarWithWhatItToldTheIndexerStored) {
  using L = ASrchSrvLanguage;
  lumora::testing::ProcessGuard leftovers({"TIV_BRINDO", "ZentaHub"});
  ASSERT_TRUE(SetUpProduct());
  std::optional<Program> indexer;
  ASSERT_NE(lumora::testing::ServeIndexer(indexer), 0) << indexer->Output();
  const std::vector<pid_t> bars = lumora::FindProcessesByName("ZentaHub");
  ASSERT_EQ(bars.size(), 1u);
  HWND bar = 0;
  ASSERT_TRUE(Eventually([&] {
    uint32_t thread_id = 0;
    GetRegValue(kZentabarKey, kZBThreadIDValue, &thread_id);
    bar = FindWindow("#32770", kTitle);
    return (bar != 0 && thread_id != 0) || lumora::FindProcessesByName("ZentaHub").empty();
  }));
  ASSERT_NE(bar, 0u) << "the bar ended before it showed its window";
  const HWND indexer_window = FindWindow(nullptr, "Lumora Trovix Indexer");
  ASSERT_NE(indexer_window, 0u);
  const LanguageMenu menu = DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) {
    auto* web = dynamic_cast<ASearchService*>(tree.FindIdent(1005));
    return web == nullptr ? LanguageMenu{} : BuildLanguageMenu(*web);
  });
  UINT french = 0;
  for (size_t i = 0; i < menu.entries.size(); ++i) {
    if (menu.entries[i].m_nLanguage == L::French) french = kFirstLanguageCommand + i;
  }
  ASSERT_NE(french, 0u);
  ASSERT_NE(StoredWebLanguage(), L::French);
  // The bar tells the indexer before it answers; the quit comes after.
  SendMessage(bar, WM_COMMAND, french, 0);

  Observer observer(indexer_window, bars.front());
  ASSERT_TRUE(observer.Publish());
  indexer->Signal(SIGINT);
  ASSERT_TRUE(Eventually([&] {
    lumora::RunSentMessages(10);
    return indexer->Wait(0) >= 0;
  })) << indexer->Output();
  EXPECT_EQ(indexer->Wait(0), 0) << indexer->Output();
  // The indexer waits for the bar's end before its own.
  EXPECT_TRUE(lumora::FindProcessesByName("ZentaHub").empty());
  EXPECT_EQ(FindWindow("#32770", kTitle), 0u);
  ASSERT_FALSE(observer.notes().empty());
  EXPECT_EQ(observer.notes(), std::vector<bool>(observer.notes().size(), true));
  EXPECT_EQ(StoredWebLanguage(), L::French);
  uint32_t thread_id = 1;
  GetRegValue(kZentabarKey, kZBThreadIDValue, &thread_id);
  EXPECT_EQ(thread_id, 0u);
}

std::string Artifact(const std::string& name) {
  return (fs::path(lumora::testing::BinDir()) / ".." / "artifacts" / name).string();
}

// Script: the control `id` of the page, as a selector's start.
std::string ControlSel(unsigned id, const std::string& rest) {
  return "div.control[data-id=\"" + std::to_string(id) + "\"] " + rest;
}

// Script that clicks the first enabled element `selector` finds; "yes"
// when there was one.
std::string Click(const std::string& selector) {
  return "(function(){var b=document.querySelector(" + PipeBrowser::Quote(selector) +
         ");if(!b||b.disabled)return 'no';b.click();return 'yes'})()";
}

// Script: the bar's window, as the view of the settings pages shows it.
constexpr char kBarPage[] = "document.querySelector('section.dialog.remote')";

// From the desktop of the settings pages at `view` to the bar's window,
// whose address goes to *bar_address; there the search space `space` is
// picked.
void OpenTheBar(PipeBrowser& browser, const std::string& view, const std::string& space,
                std::string* bar_address) {
  // The desktop lists the bar's window, that of another program.
  ASSERT_TRUE(browser.Open(view + "/"));
  const std::string bar_link =
      "[].slice.call(document.querySelectorAll('li.window.remote a')).find(function(a){"
      "return a.textContent==='Lumora Trovix'})";
  // A bar that opens while the desktop page is shown comes forward by
  // itself; one open already is followed from its line there, once on
  // each desktop page loaded (the desktop may be drawn again meanwhile).
  ASSERT_TRUE(Shows(browser, std::string(kBarPage) + "||(function(){var a=" + bar_link +
                                 ";if(a&&!window.followed){window.followed=true;"
                                 "location.href=a.href}return false})()"));
  *bar_address = browser.Eval("location.href");

  // The chooser's face opens its tree of search spaces; the space is
  // picked there.
  ASSERT_EQ(browser.Act(Click(ControlSel(1048, "button.drop"))), "yes");
  const std::string item =
      "[].slice.call(document.querySelectorAll('" + ControlSel(1042, "button.item") +
      "')).find(function(b){return b.textContent===" + PipeBrowser::Quote(space) + "})";
  ASSERT_TRUE(Shows(browser, item));
  ASSERT_EQ(browser.Act("(function(){var b=" + item + ";b.click();return 'yes'})()"), "yes");
  ASSERT_TRUE(
      Shows(browser, "document.querySelector('" + ControlSel(1048, "select") +
                         "').selectedOptions[0].textContent===" + PipeBrowser::Quote(space) +
                         " && !document.querySelector('" + ControlSel(1042, "") + "')"));
}

// Types `text` into the bar's text field `id`.
void TypeInto(PipeBrowser& browser, unsigned id, const std::string& text) {
  const std::string field = "document.querySelector('" + ControlSel(id, "input[name^=v]") + "')";
  ASSERT_EQ(browser.Act("(function(){var f=" + field +
                        ";if(!f)return 'no';f.value=" + PipeBrowser::Quote(text) +
                        ";f.dispatchEvent(new Event('change',{bubbles:true}));return 'yes'})()"),
            "yes");
  ASSERT_TRUE(Shows(browser, field + ".value===" + PipeBrowser::Quote(text)));
}

// The LM Menu, shown as a window of its own, and its item `name`; then
// back on the bar. A screenshot of the menu goes to `artifact` unless empty.
void ChooseFromTheMenu(PipeBrowser& browser, const std::string& bar_address,
                       const std::string& name, const std::string& artifact = "") {
  ASSERT_EQ(browser.Act(Click(ControlSel(1015, "button"))), "yes");
  const std::string item =
      "[].slice.call(document.querySelectorAll('section.dialog.remote button'))"
      ".find(function(b){return b.textContent===" +
      PipeBrowser::Quote(name) + "})";
  ASSERT_TRUE(Shows(browser, item));
  if (!artifact.empty()) {
    EXPECT_TRUE(browser.Screenshot(Artifact(artifact)));
  }
  ASSERT_EQ(browser.Act("(function(){var b=" + item + ";b.click();return 'yes'})()"), "yes");
  ASSERT_TRUE(browser.Open(bar_address));
}

// The search the bar opened after the `before` ones it opened earlier: the
// opener is handed the server's results page for the space (a machine
// without a network gets a copy of it in a file instead); the browser
// opens it. The number of results it lists, -1 when it was not opened.
int OpenResults(PipeBrowser& browser, const RecordingPrograms& programs, uint16_t search_port,
                size_t before) {
  uint32_t flags = 0;
  const bool online = LinuxOfflineProbes().internet_get_connected_state(&flags);
  const std::string local =
      online ? "http://127.0.0.1:" + std::to_string(search_port) + "/" : "file://";
  std::vector<std::string> opened;
  const bool handed = Observed(browser, [&] {
    opened.clear();
    std::istringstream lines(programs.Arguments("xdg-open"));
    for (std::string line; std::getline(lines, line);) opened.push_back(line);
    return opened.size() > before;
  });
  EXPECT_TRUE(handed);
  if (!handed) return -1;
  const std::string& address = opened[before];
  EXPECT_EQ(address.compare(0, local.size(), local), 0) << address;
  if (!browser.Open(address)) return -1;
  // Loaded whole, a page shows its results, or its message, in "main".
  const std::string results = "document.querySelectorAll('span.score').length";
  if (!browser.WaitFor("document.querySelector('main')")) return -1;
  return std::stoi(browser.Eval("String(" + results + ")"));
}

// The product crawled over `files` (name, text) and served, with its bar,
// by the resident indexer; the opener records what searches open.
// `port_salt` keeps the settings port apart from other tests'.
struct ServedProduct {
  // Declared first, so it goes last: whatever the test left running.
  lumora::testing::ProcessGuard leftovers{{"TIV_BRINDO", "ZentaHub"}};
  RecordingPrograms programs;
  std::optional<Program> indexer;
  uint16_t search_port = 0;
  std::string view;   // the settings pages
  std::string space;  // the name of the documents' search space
};

void ServeProduct(const std::vector<std::pair<std::string, std::string>>& files, uint32_t port_salt,
                  ServedProduct* p) {
  ASSERT_TRUE(fs::exists(PipeBrowser::kChromium))
      << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
  const std::string docs = TestRoot() + "/docs";
  fs::create_directories(docs);
  for (const auto& [name, text] : files) std::ofstream(docs + "/" + name) << text;
  ASSERT_TRUE(SetUpProduct());
  ASSERT_EQ(lumora::testing::RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  SetRegValue(kIndexerKey, "SettingsPort",
              20000 + static_cast<uint32_t>((getpid() + port_salt) % 20000));
  AFolderTree tree;
  ASSERT_TRUE(tree.Load(AFolderTree::kValueName));
  ALink* documents = tree.FindIdent(1017);
  ASSERT_NE(documents, nullptr);
  p->space = documents->LINKName().str();

  p->programs.Add("xdg-open");
  p->search_port = lumora::testing::ServeIndexer(p->indexer);
  ASSERT_NE(p->search_port, 0) << p->indexer->Output();
  // The bar starts before the search address is told.
  ASSERT_EQ(lumora::FindProcessesByName("ZentaHub").size(), 1u) << p->indexer->Output();
  std::smatch m;
  const std::string out = p->indexer->Output();
  ASSERT_TRUE(std::regex_search(out, m, std::regex("Settings at (http://127\\.0\\.0\\.1:[0-9]+)/")))
      << out;
  p->view = m[1].str();
}

// Ends the served product cleanly, then whatever is left.
void EndProduct(ServedProduct& p) {
  if (p.indexer) {
    p.indexer->Signal(SIGTERM);
    EXPECT_EQ(p.indexer->Wait(60000), 0) << p.indexer->Output();
  }
  p.leftovers.EndAll();
}

TEST(ZentaHubRunTest, ASearchTypedInTheBarOnTheSettingsPagesOpensTheResultsOfTheSpace) {
  ServedProduct product;
  ServeProduct({{"heron notes.txt", "quartzwren by the river\n"},
                {"marsh.txt", "a quartzwren nests here\n"}},
               3, &product);
  if (::testing::Test::HasFatalFailure()) return EndProduct(product);
  {
    PipeBrowser browser(TestRoot() + "/chromium");
    std::string bar_address;
    OpenTheBar(browser, product.view, product.space, &bar_address);
    if (::testing::Test::HasFatalFailure()) return EndProduct(product);

    // The query typed into its field, then Search.
    TypeInto(browser, 1013, "quartzwren");
    EXPECT_TRUE(browser.Screenshot(Artifact("view-search-bar.png")));
    ASSERT_EQ(browser.Act(Click(ControlSel(1012, "button"))), "yes");
    ASSERT_EQ(OpenResults(browser, product.programs, product.search_port, 0), 2)
        << product.indexer->Output();
    const std::string body = browser.Eval("document.body.textContent");
    EXPECT_NE(body.find("heron notes.txt"), std::string::npos) << body;
    EXPECT_NE(body.find("marsh.txt"), std::string::npos) << body;
    EXPECT_EQ(body.find("other.txt"), std::string::npos) << body;

    // The bar again: every button is named, none "_", the tool bar's among
    // them. The LM Menu opens the bar menu, as a window of its own in this
    // view; its New Search empties the query.
    ASSERT_TRUE(browser.Open(bar_address));
    ASSERT_TRUE(Shows(browser, kBarPage));
    EXPECT_EQ(browser.Eval("String([].slice.call(document.querySelectorAll('button'))"
                           ".filter(function(b){return b.textContent.trim()==='_'}).length)"),
              "0");
    // What the bar hides is not shown: Refine, which this space does not
    // offer, and the advanced row with its dates.
    for (unsigned id : {1017u, 1021u, 1035u}) {
      EXPECT_EQ(browser.Eval("getComputedStyle(document.querySelector('" + ControlSel(id, "") +
                             "'.trim())).display"),
                "none")
          << id;
    }
    for (const char* name : {"Find Similar", "Summarize", "Help"}) {
      EXPECT_EQ(browser.Eval("String(!![].slice.call(document.querySelectorAll("
                             "'div.toolbar button')).find(function(b){return b.textContent===" +
                             PipeBrowser::Quote(name) + "}))"),
                "true")
          << name;
    }
    const std::string query = ControlSel(1013, "input[name^=v]");
    TypeInto(browser, 1013, "heron");
    ChooseFromTheMenu(browser, bar_address, "New Search", "view-search-bar-menu.png");
    EXPECT_TRUE(Shows(
        browser, std::string(kBarPage) + "&&document.querySelector('" + query + "').value===''"));
  }

  EndProduct(product);
}

// The bar's Advanced Search filters by its Boolean field, as the search
// page reads it: "a & b" lists only the documents with both words,
// "a & !b" none with b.
TEST(ZentaHubRunTest, TheBarsAdvancedSearchListsWhatItsBooleanFieldSelects) {
  ServedProduct product;
  ServeProduct({{"both.txt", "glimmerpox and zorblaxquint\n"},
                {"first.txt", "glimmerpox alone\n"},
                {"second.txt", "zorblaxquint alone\n"}},
               5, &product);
  if (::testing::Test::HasFatalFailure()) return EndProduct(product);
  {
    PipeBrowser browser(TestRoot() + "/chromium");
    std::string bar_address;
    OpenTheBar(browser, product.view, product.space, &bar_address);
    if (::testing::Test::HasFatalFailure()) return EndProduct(product);
    ChooseFromTheMenu(browser, bar_address, "Advanced Search");
    if (::testing::Test::HasFatalFailure()) return EndProduct(product);
    ASSERT_TRUE(Shows(browser, kBarPage + std::string("&&document.querySelector('") +
                                   ControlSel(1032, "") + "').dataset.visible==='1'"));

    const struct {
      const char* boolean;
      const char* words;
      std::vector<std::string> listed;
    } kSearches[] = {
        {"glimmerpox & zorblaxquint", "", {"both.txt"}},
        {"glimmerpox & !zorblaxquint", "", {"first.txt"}},
    };
    size_t opened = 0;
    for (const auto& search : kSearches) {
      SCOPED_TRACE(search.boolean);
      ASSERT_TRUE(browser.Open(bar_address));
      ASSERT_TRUE(Shows(browser, kBarPage));
      TypeInto(browser, 1032, search.boolean);
      TypeInto(browser, 1019, search.words);
      ASSERT_EQ(browser.Act(Click(ControlSel(1012, "button"))), "yes");
      EXPECT_EQ(OpenResults(browser, product.programs, product.search_port, opened++),
                static_cast<int>(search.listed.size()))
          << browser.Eval("document.body.innerHTML");
      const std::string body = browser.Eval("document.body.textContent");
      for (const char* name : {"both.txt", "first.txt", "second.txt"}) {
        const bool listed =
            std::find(search.listed.begin(), search.listed.end(), name) != search.listed.end();
        EXPECT_EQ(body.find(name) != std::string::npos, listed) << name << "\n" << body;
      }
    }
    EXPECT_TRUE(browser.Screenshot(Artifact("view-bar-advanced-results.png")));
  }

  EndProduct(product);
}

}  // namespace
