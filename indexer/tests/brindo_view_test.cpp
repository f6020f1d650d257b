// The resident indexer's settings seen and used in a real browser: headless
// Chromium opens the window view the program announces, opens the options
// sheet through the tray icon's menu, excludes a folder on the file
// agent's page, types a daily index time on the schedule page and clicks
// OK straight after; the settings store then holds both and the next crawl
// purges the excluded folder's files. Screenshots of the desktop page and of both
// pages of the sheet go to <build>/artifacts/ for a person to look at.
// A second run reaches the same sheet from the search page's Preferences
// link after a plain setup: the plug-in pages are there, a weekly time set
// by its radio button and field and then Enter (the sheet's OK) is stored,
// local searches still find documents, and the "Configure" page's results
// per page reach the next search page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "agents/file/agent_registry.h"
#include "applib/AFolderTree.h"
#include "common/reg_helpers.h"
#include "index/idx_api.h"
#include "indexer/brindo_dialogs.h"
#include "indexer/indexer_settings.h"
#include "indexer/schedule.h"
#include "indexer/tests/served_ports.h"
#include "platform/files/dir_walk.h"
#include "platform/testing/keyboard_walk.h"
#include "platform/testing/pipe_browser.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using brindo::testing::ServedPorts;
using brindo::testing::WaitForPorts;
using lumora::testing::Eventually;
using lumora::testing::PipeBrowser;
using lumora::testing::Program;
using lumora::testing::RunToEnd;

constexpr char kDispatcherKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher";

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

int32_t Matches(const std::string& word) {
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  if (IdxStartSearch(indexer::GetIndexDirectory().c_str(), word.c_str(), "", &matches, &results,
                     &terms, &search) != IDX_OK) {
    return -1;
  }
  IdxEndSearch(search);
  return matches;
}

std::string Artifact(const std::string& name) {
  return (fs::path(lumora::testing::BinDir()) / ".." / "artifacts" / name).string();
}

// Saves the page as `name`-1280.png and, laid out for a phone,
// `name`-390.png.
void Screenshots(PipeBrowser& browser, const std::string& name) {
  browser.SetSize(1280, 800);
  EXPECT_TRUE(browser.Screenshot(Artifact(name + "-1280.png")));
  browser.SetSize(390, 844);
  EXPECT_TRUE(browser.Screenshot(Artifact(name + "-390.png")));
  browser.SetSize(1280, 800);
}

// Script that clicks the first button `selector` finds; "yes" when there
// was one.
std::string Click(const std::string& selector) {
  return "(function(){var b=document.querySelector(" + PipeBrowser::Quote(selector) +
         ");if(!b||b.disabled)return 'no';b.click();return 'yes'})()";
}

// Script that clicks `which` ("input.mark", the line's check box, or
// "button.open") of the line of list `id` that reads `line`.
std::string ClickLine(unsigned id, const std::string& line, const std::string& which) {
  return "(function(){var l=[].slice.call(document.querySelectorAll('div.control[data-id=\"" +
         std::to_string(id) + "\"] li')).find(function(li){return li.querySelector('label.item')" +
         ".textContent===" + PipeBrowser::Quote(line) + "});if(!l)return 'no';l.querySelector('" +
         which + "').click();return 'yes'})()";
}

// The word of the check of line `line` of list `id`, or "".
std::string LineMark(unsigned id, const std::string& line) {
  return "(function(){var l=[].slice.call(document.querySelectorAll('div.control[data-id=\"" +
         std::to_string(id) + "\"] li')).find(function(li){return li.querySelector('label.item')" +
         ".textContent===" + PipeBrowser::Quote(line) +
         "});return l?l.querySelector('span.state').textContent:''})()";
}

// "on" or "off" as the check box of line `line` of check list `id` is
// ticked or not, or "". `drawn`: as the server last drew it (the box's
// attribute, which a click leaves as it was until the page is drawn again).
std::string LineBox(unsigned id, const std::string& line, bool drawn = false) {
  return "(function(){var l=[].slice.call(document.querySelectorAll('div.control[data-id=\"" +
         std::to_string(id) + "\"] li')).find(function(li){return li.querySelector('label.item')" +
         ".textContent===" + PipeBrowser::Quote(line) +
         "});var b=l&&l.querySelector('input.mark');return b?((" +
         (drawn ? "b.hasAttribute('checked')" : "b.checked") + ")?'on':'off'):''})()";
}

// Script that sets the field of control `id` to `value` and leaves it, as
// a person who types there and moves on.
std::string SetField(unsigned id, const std::string& value) {
  return "(function(){var i=document.querySelector('div.control[data-id=\"" + std::to_string(id) +
         "\"] input[name^=v]');if(!i)return 'no';i.value=" + PipeBrowser::Quote(value) +
         ";i.dispatchEvent(new Event('change',{bubbles:true}));return 'yes'})()";
}

// True once the browser is back on the desktop page.
constexpr char kOnDesktop[] =
    "location.pathname==='/' && document.querySelector('h1') && "
    "document.querySelector('h1').textContent==='Desktop'";

// The schedule the settings hold; none when it is missing or malformed.
std::optional<indexer::ScheduleRecord> StoredSchedule() {
  std::vector<uint8_t> bytes(64);
  uint32_t size = 0;
  if (!GetRegValue(indexer::IndexerKey().c_str(), "Schedule", bytes.data(), bytes.size(), &size)) {
    return std::nullopt;
  }
  return indexer::ScheduleRecord::Decode(bytes.data(), size);
}

// True once the options sheet's page shows page `title`.
std::string OnSheetPage(const std::string& title) {
  return "document.querySelector('button.tab.current') && "
         "document.querySelector('button.tab.current').textContent===" +
         PipeBrowser::Quote(title);
}

// Sets up the product for `docs` with the file agent, the options-page
// plug-ins and the search page's template in its install folder; its
// dispatcher's port is `port`, the window view's the next.
void SetUpInstall(const std::string& docs, uint32_t port) {
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--setup", "--no-mail", docs}), 0);
  const std::string app = lumora::testing::TestRoot() + "/app";
  fs::create_directories(app);
  fs::copy_file(BRINDO_TEMPLATE, app + "/Template.htm", fs::copy_options::overwrite_existing);
  for (const char* library : {"TIV_FILE.so", "libDispatcher.so", "libTIV_ZB.so"}) {
    fs::create_symlink(lumora::testing::BinDir() + "/" + library, app + "/" + library);
  }
  SetRegValue(kProductRoot, "AppPath", CString(app));
  SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 0u);
  SetRegValue(indexer::IndexerKey().c_str(), "SettingsPort", port + 1);
  SetRegValue(kDispatcherKey, "Port", port);
  ASSERT_EQ(RunToEnd({"ScopeTree"}), 0);
}

class HomeEnv {
 public:
  explicit HomeEnv(const std::string& home) {
    if (const char* old = std::getenv("HOME")) old_ = old;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeEnv() { setenv("HOME", old_.c_str(), 1); }

 private:
  std::string old_;
};

// The resident indexer of the set-up install, and headless Chromium on the
// desktop page of its window view.
class ServedView {
 public:
  ServedView()
      : server_({"TIV_BRINDO", "--serve"}, lumora::testing::TestRoot() + "/serve.txt"),
        browser_(lumora::testing::TestRoot() + "/chromium") {}

  // Success once the desktop page shows the tray icon.
  ::testing::AssertionResult Open() {
    const std::string port = server_.started() ? WaitForPorts(server_).settings : "";
    if (port.empty() || !browser_.Open("http://127.0.0.1:" + port + "/") ||
        !browser_.WaitFor("document.querySelector('li.icon button.tray-menu')")) {
      return ::testing::AssertionFailure() << server_.Output();
    }
    return ::testing::AssertionSuccess();
  }
  // Waits until the browser shows the window titled `title`.
  bool OnWindow(const std::string& title) {
    return browser_.WaitFor("document.title===" + PipeBrowser::Quote(title + " - Lumora windows"));
  }
  Program& server() { return server_; }
  PipeBrowser& browser() { return browser_; }

 private:
  Program server_;
  PipeBrowser browser_;
};

// Each test's home, with HOME pointing at it while the test runs, and the
// documents folder the install indexes; the tests need Chromium.
class BrindoViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PipeBrowser::kChromium))
        << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
    // The indexer's view logs its requests and answers, for a failure to
    // show.
    setenv("LUMORA_VIEW_LOG", view_log_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("LUMORA_VIEW_LOG");
    if (HasFailure()) std::cerr << "view:\n" << lumora::testing::ReadWholeFile(view_log_);
  }

  // SetUpInstall for the documents folder. `offset` keeps the test's ports
  // apart from those of the other tests, which may run at the same time.
  void Install(uint32_t offset) {
    SetUpInstall(docs_, 20000 + static_cast<uint32_t>((getpid() + offset) % 20000));
  }

  const std::string home_ = lumora::RealPath(lumora::testing::TestRoot()) + "/home";
  const std::string docs_ = home_ + "/docs";
  const std::string view_log_ = lumora::testing::TestRoot() + "/view.log";

 private:
  HomeEnv env_{home_};
};

// Script that clicks the options sheet's tab `title`; "yes" when there was
// one.
std::string ClickTab(const std::string& title) {
  return "(function(){var b=[].slice.call(document.querySelectorAll('button.tab')).find("
         "function(b){return b.textContent===" +
         PipeBrowser::Quote(title) + "});if(!b)return 'no';b.click();return 'yes'})()";
}

TEST_F(BrindoViewTest, OptionsSheetInTheBrowserChangesScheduleAndExcludesAFolderForTheNextCrawl) {
  WriteFile(docs_ + "/top.txt", "osprealine\n");
  WriteFile(docs_ + "/keep/alpha.txt", "osprealine\n");
  WriteFile(docs_ + "/skip/wrenfallow.txt", "wrenfallow\n");
  WriteFile(docs_ + "/skip/deeper/more.txt", "wrenfallow\n");

  ASSERT_NO_FATAL_FAILURE(Install(0));
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  ASSERT_EQ(Matches("wrenfallow"), 2);

  {
    Program server({"TIV_BRINDO", "--serve"}, lumora::testing::TestRoot() + "/serve.txt");
    ASSERT_TRUE(server.started());
    const std::string port = WaitForPorts(server).settings;
    ASSERT_FALSE(port.empty()) << server.Output();
    const std::string origin = "http://127.0.0.1:" + port;

    PipeBrowser browser(lumora::testing::TestRoot() + "/chromium");
    ASSERT_TRUE(browser.Open(origin + "/"));
    ASSERT_TRUE(
        browser.WaitFor("[].some.call(document.querySelectorAll('li.icon .tip'),function(t){"
                        "return t.textContent.indexOf('Lumora Trovix')===0})"))
        << server.Output();
    Screenshots(browser, "view-desktop");

    // The tray icon's menu, as the program builds it: nothing runs, so
    // "Stop Indexing" is greyed.
    ASSERT_EQ(browser.Act(Click("li.icon button.tray-menu")), "yes");
    ASSERT_TRUE(browser.WaitFor("document.querySelector('section.menu')"));
    EXPECT_EQ(browser.Eval("document.querySelector('section.menu li[data-item=\"32779\"]')"
                           ".className"),
              "item greyed");
    ASSERT_EQ(browser.Act(Click("section.menu li[data-item=\"32776\"] button")), "yes");

    // The sheet comes forward: the page goes to it.
    ASSERT_TRUE(browser.WaitFor(OnSheetPage("Schedule"))) << browser.Eval("location.href");
    EXPECT_EQ(browser.Eval("document.title"), "Lumora Trovix Options - Lumora windows");

    // Daily.
    ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1070\"] input[type=radio]")), "yes");
    ASSERT_TRUE(browser.WaitFor(
        "document.querySelector('div.control[data-id=\"1082\"]').dataset.visible==='1'"));

    // The file agent's page: from the home down to the documents, where
    // "skip" is unchecked.
    ASSERT_EQ(browser.Act("(function(){var b=[].slice.call(document.querySelectorAll("
                          "'div.control[data-id=\"12320\"] button.tab')).find(function(b){"
                          "return b.textContent==='Documents and Mail'});b.click();"
                          "return 'yes'})()"),
              "yes");
    ASSERT_TRUE(browser.WaitFor(LineMark(3045, home_) + "!==''")) << server.Output();
    ASSERT_EQ(browser.Act(ClickLine(3045, home_, "button.open")), "yes");
    ASSERT_TRUE(browser.WaitFor(LineMark(3045, "docs") + "!==''"));
    ASSERT_EQ(browser.Act(ClickLine(3045, "docs", "button.open")), "yes");
    ASSERT_TRUE(browser.WaitFor(LineMark(3045, "skip") + "==='included'"))
        << browser.Eval("document.body.innerHTML");
    ASSERT_EQ(browser.Act(ClickLine(3045, "skip", "input.mark")), "yes");
    ASSERT_TRUE(browser.WaitFor(LineMark(3045, "skip") + "==='excluded'"));
    EXPECT_EQ(browser.Eval(LineMark(3045, "keep")), "included");
    Screenshots(browser, "view-options-documents");

    // At 07:30, typed on the schedule page, then OK clicked at once: the
    // time goes in before OK closes the sheet.
    ASSERT_EQ(browser.Act(ClickTab("Schedule")), "yes");
    const std::string daily_time = "div.control[data-id=\"1082\"] input[name^=v]";
    ASSERT_TRUE(browser.WaitFor(OnSheetPage("Schedule") + " && document.querySelector(" +
                                PipeBrowser::Quote(daily_time) + ")"));
    ASSERT_TRUE(browser.TypeInto(daily_time, "07:30"));
    Screenshots(browser, "view-options-schedule");
    ASSERT_TRUE(browser.MouseClick("section.dialog > div.control[data-id=\"1\"] button", false));
    // The sheet has closed: the browser is back where the person was.
    ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << server.Output();
    server.Signal(SIGTERM);
    EXPECT_EQ(server.Wait(60000), 0) << server.Output();
  }

  const auto schedule = StoredSchedule();
  ASSERT_TRUE(schedule.has_value());
  EXPECT_EQ(schedule->kind(), indexer::kScheduleDaily);
  EXPECT_EQ(schedule->words[8], 7u);
  EXPECT_EQ(schedule->words[9], 30u);
  const std::string root_key = file_agent::kFileAgentKey + "\\Roots\\r1";
  EXPECT_EQ(EnumValuesOfaKey(CString(root_key + "\\Exclude")),
            std::vector<CString>{CString(docs_ + "/skip")});

  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  EXPECT_EQ(Matches("wrenfallow"), 0);
  EXPECT_EQ(Matches("osprealine"), 2);
}

TEST_F(BrindoViewTest, AfterTheOptionsSheetsOkSearchesFindDocumentsAndThePluginPagesApply) {
  for (int i = 0; i < 12; ++i)
    WriteFile(docs_ + "/note" + std::to_string(i) + ".txt", "quellmarsh\n");

  ASSERT_NO_FATAL_FAILURE(Install(7));
  SetRegValue(kDispatcherKey, "Log", 1u);
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  ASSERT_EQ(Matches("quellmarsh"), 12);

  Program server({"TIV_BRINDO", "--serve"}, lumora::testing::TestRoot() + "/serve.txt");
  ASSERT_TRUE(server.started());
  const ServedPorts ports = WaitForPorts(server);
  ASSERT_FALSE(ports.search.empty()) << server.Output();
  const std::string& port = ports.settings;
  const std::string& search_port = ports.search;
  const std::string origin = "http://127.0.0.1:" + port;
  // The number of results on the search page of the documents' space
  // ("All Documents"), once it shows any.
  AFolderTree tree;
  ASSERT_TRUE(tree.Load(AFolderTree::kValueName));
  ALink* documents = tree.FindIdent(1017);
  ASSERT_NE(documents, nullptr);
  const std::string search = "http://127.0.0.1:" + search_port + "/?req=s&pg=q&q=quellmarsh&svc=" +
                             std::to_string(documents->LINKIndex());
  const std::string results = "document.querySelectorAll('span.score').length";

  PipeBrowser browser(lumora::testing::TestRoot() + "/chromium");
  ASSERT_TRUE(browser.Open(search));
  ASSERT_TRUE(browser.WaitFor(results + ">0")) << browser.Eval("document.body.innerHTML");
  EXPECT_EQ(browser.Eval("String(" + results + ")"), "10");

  // Preferences on the search page lands on the sheet's page in the view.
  ASSERT_EQ(browser.Act(Click("a[href*=\"req=p\"]")), "yes")
      << browser.Eval("document.body.innerHTML");
  ASSERT_TRUE(browser.WaitFor(OnSheetPage("Schedule"))) << browser.Eval("location.href");
  EXPECT_EQ(browser.Eval("location.origin"), origin);
  // Every page the product has: the indexer's, the dispatcher's and the bar's.
  EXPECT_EQ(browser.Eval("[].map.call(document.querySelectorAll('div.control[data-id=\"12320\"] "
                         "button.tab'),function(b){return b.textContent}).join('|')"),
            "Schedule|Documents and Mail|Connection|Configure|Trovix");
  // Its buttons: OK and Cancel take effect together; it has no Apply.
  EXPECT_EQ(browser.Eval("[].filter.call(document.querySelectorAll('button'),function(b){"
                         "return b.offsetParent&&/^(OK|Cancel|Apply)$/.test(b.textContent)})"
                         ".map(function(b){return b.textContent}).join('|')"),
            "OK|Cancel");
  auto tab = [&](const std::string& title) {
    return browser.Act(
        "(function(){var b=[].slice.call(document.querySelectorAll("
        "'div.control[data-id=\"12320\"] button.tab')).find(function(b){"
        "return b.textContent===" +
        PipeBrowser::Quote(title) + "});if(!b)return 'no';b.click();return 'yes'})()");
  };
  ASSERT_EQ(tab("Documents and Mail"), "yes");
  ASSERT_TRUE(browser.WaitFor(LineMark(3045, home_) + "!==''")) << server.Output();
  // "Configure": five local results a page.
  ASSERT_EQ(tab("Configure"), "yes");
  ASSERT_TRUE(browser.WaitFor("document.querySelector('div.control[data-id=\"1037\"] input')"));
  ASSERT_EQ(browser.Act(SetField(1037, "5")), "yes");
  ASSERT_TRUE(browser.WaitFor(
      "document.querySelector('div.control[data-id=\"1037\"] input[name^=v]').value==='5'"));
  Screenshots(browser, "view-options-configure");

  // Weekly, by its radio button, at a time typed into its field; Enter
  // there presses the sheet's OK.
  ASSERT_EQ(tab("Schedule"), "yes");
  ASSERT_TRUE(browser.WaitFor(OnSheetPage("Schedule")));
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1071\"] input[type=radio]")), "yes");
  const std::string weekly_time = "document.querySelector('div.control[data-id=\"1092\"]')";
  ASSERT_TRUE(browser.WaitFor(weekly_time + ".dataset.visible==='1'"))
      << browser.Eval("document.body.innerHTML");
  ASSERT_TRUE(browser.TypeInto("div.control[data-id=\"1092\"] input[name^=v]", "21:15"));
  Screenshots(browser, "view-options-weekly");
  browser.Press("Enter");
  ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << server.Output();

  // The next search still finds the documents, five a page, through the
  // file agent's clause.
  ASSERT_TRUE(browser.Open(search));
  ASSERT_TRUE(browser.WaitFor(results + ">0")) << browser.Eval("document.body.innerHTML");
  EXPECT_EQ(browser.Eval("String(" + results + ")"), "5");
  CString base_path;
  ASSERT_TRUE(GetRegValue(kProductRoot, "BasePath", base_path));
  std::ifstream in(base_path.str() + "/logs/Dispatcher.log");
  const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(log.find("tiva:xx0"), std::string::npos) << log;
  EXPECT_EQ(log.find("tiva:xx2710"), std::string::npos) << log;
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(60000), 0) << server.Output();

  const auto schedule = StoredSchedule();
  ASSERT_TRUE(schedule.has_value());
  EXPECT_EQ(schedule->kind(), indexer::kScheduleWeekly);
  EXPECT_EQ(schedule->words[2], 21u);
  EXPECT_EQ(schedule->words[3], 15u);
}

// The pages a person uses with the keyboard alone: on each, Tab from the
// top reaches every control in reading order, and the browser names each
// by its label. The indexer's main window is saved as a screenshot.
TEST_F(BrindoViewTest, TabReachesEveryControlInReadingOrderNamedByItsLabel) {
  WriteFile(docs_ + "/keep/alpha.txt", "osprealine\n");
  ASSERT_NO_FATAL_FAILURE(Install(13));
  ServedView view;
  ASSERT_TRUE(view.Open());
  PipeBrowser& browser = view.browser();

  // Each page is opened by its steps: a script that acts, then what is
  // true once the page shows what the act opened.
  struct Step {
    std::string act, shown;
  };
  struct Page {
    const char* name;
    std::vector<Step> steps;
    const char* shot;  // screenshots' name, or null
  } const pages[] = {
      {"the options sheet's Schedule page",
       {{Click("li.icon button.tray-menu"), "document.querySelector('section.menu')"},
        {Click("section.menu li[data-item=\"32776\"] button"), OnSheetPage("Schedule")}},
       nullptr},
      {"the options sheet's Documents and Mail page",
       {{ClickTab("Documents and Mail"), LineMark(3045, home_) + "!==''"}},
       nullptr},
      {"the indexer's main window",
       {{Click("section.dialog > div.control[data-id=\"2\"] button"), kOnDesktop},
        {Click("li.icon button.tray-menu"), "document.querySelector('section.menu')"},
        {Click("section.menu li[data-item=\"32771\"] button"),
         "document.title.indexOf('Lumora Trovix Indexer')===0"}},
       "view-indexer-main"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.name);
    for (const Step& step : page.steps) {
      ASSERT_EQ(browser.Act(step.act), "yes") << browser.Eval("location.href");
      ASSERT_TRUE(browser.WaitFor(step.shown)) << browser.Eval("location.href");
    }
    if (page.shot != nullptr) Screenshots(browser, page.shot);
    lumora::testing::ExpectEveryControlReachedByTab(browser);
  }
  view.server().Signal(SIGTERM);
  EXPECT_EQ(view.server().Wait(60000), 0) << view.server().Output();
}

// Script giving "id:kind" of each control of `ids` on the page, "-" for
// one that is not there, joined by spaces.
std::string KindsOf(const std::vector<unsigned>& ids) {
  std::string list;
  for (unsigned id : ids) list += (list.empty() ? "" : ",") + std::to_string(id);
  return "[" + list +
         "].map(function(i){var c=document.querySelector('div.control[data-id=\"'+i+'\"]');"
         "return i+':'+(c?c.dataset.kind:'-')}).join(' ')";
}
std::string Kinds(const std::vector<unsigned>& ids, const char* kind) {
  std::string out;
  for (unsigned id : ids) out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + kind;
  return out;
}

// Script: the push buttons of the page that show no text.
constexpr char kEmptyButtons[] =
    "[].filter.call(document.querySelectorAll('div.control[data-kind=button] button'),"
    "function(b){return b.textContent.trim()===''}).length+''";

// Script giving "id=label" of each value the page shows, in page order,
// joined by "|": the control's id and the text of the label naming it.
constexpr char kNamedValues[] =
    "[].filter.call(document.querySelectorAll('output.value'),function(o){"
    "return o.getClientRects().length>0}).map(function(o){"
    "return o.closest('div.control').dataset.id+'='+(o.labels.length?o.labels[0].textContent:'')"
    "}).join('|')";

// The options sheet's five pages and the File Types dialog as a person
// meets them: every control the dialogs give as a radio button, check box
// or group box is drawn as one, no button is blank, and Tab reaches every
// control named by its label. Each is saved as screenshots.
TEST_F(BrindoViewTest, OptionsPagesAndTheFileTypesDialogDrawEachControlAsItsKind) {
  WriteFile(docs_ + "/keep/alpha.txt", "osprealine\n");
  ASSERT_NO_FATAL_FAILURE(Install(23));
  ServedView view;
  ASSERT_TRUE(view.Open());
  PipeBrowser& browser = view.browser();
  ASSERT_EQ(browser.Act(Click("li.icon button.tray-menu")), "yes");
  ASSERT_TRUE(browser.WaitFor("document.querySelector('section.menu')"));
  ASSERT_EQ(browser.Act(Click("section.menu li[data-item=\"32776\"] button")), "yes");
  ASSERT_TRUE(browser.WaitFor(OnSheetPage("Schedule"))) << browser.Eval("location.href");

  const struct Page {
    const char* tab;
    std::vector<unsigned> radios, checks, groups;
    unsigned shown;  // a control the page shows once it is up
    const char* shot;
  } pages[] = {
      {"Schedule",
       {1067, 1068, 1069, 1070, 1071, 1072},
       {1103, 1104},
       {1101, 1102, 1105, 1121},
       1067,
       "view-options-schedule-page"},
      {"Documents and Mail", {}, {}, {}, 3045, "view-options-documents-page"},
      {"Connection", {1027, 1004, 1006}, {}, {1007, 1012}, 1027, "view-options-connection"},
      {"Configure",
       {1056, 1057},
       {1053, 1033, 1034, 1035, 1038},
       {1031, 1030, 1032},
       1038,
       "view-options-configure-page"},
      {"Trovix",
       {1013, 1010, 1011, 1012, 1008, 1007, 1017, 1016, 1019, 1018, 1014, 1015, 1026, 1027},
       {1006, 1028},
       {1001, 1003, 1004, 1005, 1002, 1025, 1029},
       1028,
       "view-options-trovix"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.tab);
    ASSERT_EQ(browser.Act(ClickTab(page.tab)), "yes");
    ASSERT_TRUE(browser.WaitFor(OnSheetPage(page.tab) +
                                "&&document.querySelector('div.control[data-id=\"" +
                                std::to_string(page.shown) + "\"]')"))
        << browser.Eval("document.body.innerHTML");
    if (std::string(page.tab) == "Documents and Mail") {
      ASSERT_TRUE(browser.WaitFor(LineMark(3045, home_) + "!==''")) << view.server().Output();
    }
    for (const auto& [ids, kind] :
         {std::pair{page.radios, "radio"}, {page.checks, "check box"}, {page.groups, "group"}}) {
      EXPECT_TRUE(browser.WaitFor(KindsOf(ids) + "===" + PipeBrowser::Quote(Kinds(ids, kind))))
          << browser.Eval(KindsOf(ids));
    }
    EXPECT_EQ(browser.Eval(kEmptyButtons), "0") << browser.Eval("document.body.innerHTML");
    Screenshots(browser, page.shot);
    // Tab reaches every control in reading order, each named by its label.
    const std::vector<lumora::testing::TabStop> stops = lumora::testing::ExpectedTabStops(browser);
    for (const lumora::testing::TabStop& stop : stops) EXPECT_NE(stop.name, "") << stop.where;
    EXPECT_EQ(lumora::testing::TabThrough(browser, stops.size()), stops);
  }

  // File Types, from the documents page: titled, its list named by its
  // text, its box a check box.
  ASSERT_EQ(browser.Act(ClickTab("Documents and Mail")), "yes");
  ASSERT_TRUE(browser.WaitFor(LineMark(3045, home_) + "!==''")) << view.server().Output();
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"3017\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("File Types")) << browser.Eval("document.title");
  ASSERT_TRUE(browser.WaitFor("document.querySelector('div.control[data-id=\"3019\"] li')"))
      << browser.Eval("document.body.innerHTML");
  EXPECT_EQ(browser.Eval(KindsOf({3035, 1000, 3019})), "3035:group 1000:check box 3019:check list");
  EXPECT_EQ(browser.Eval("document.querySelector('div.control[data-id=\"3019\"] ul')"
                         ".getAttribute('aria-label')"),
            "Select the file types to index by clicking the adjacent check box.");
  EXPECT_EQ(browser.Eval(kEmptyButtons), "0");
  Screenshots(browser, "view-file-types");
  lumora::testing::ExpectEveryControlReachedByTab(browser);

  // New Type: titled, the typing goes to the extension's field.
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"3032\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("Add New File Type to Index")) << browser.Eval("document.title");
  // The field is where the page puts the focus, named by its label.
  EXPECT_EQ(browser.Eval("(function(){var i=document.querySelector('[autofocus]');"
                         "return i.closest('div.control').dataset.id+'='+i.labels[0].textContent"
                         "})()"),
            "3040=Enter extension :")
      << browser.Eval("document.body.innerHTML");
  Screenshots(browser, "view-new-file-type");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"2\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("File Types")) << browser.Eval("document.title");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"3018\"] button")), "yes");
  ASSERT_TRUE(browser.WaitFor(OnSheetPage("Documents and Mail"))) << browser.Eval("document.title");
  ASSERT_EQ(browser.Act(Click("section.dialog > div.control[data-id=\"2\"] button")), "yes");
  ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << view.server().Output();
  view.server().Signal(SIGTERM);
  EXPECT_EQ(view.server().Wait(60000), 0) << view.server().Output();
}

// Index Management names every value by its label. An update after a
// folder was excluded shows, while it runs, how many documents it has
// checked, though it adds none; done, the documents the index holds.
TEST_F(BrindoViewTest, IndexManagementNamesItsValuesAndAnUpdateShowsItsCountWhileItRuns) {
  for (int i = 0; i < 12; ++i)
    WriteFile(docs_ + "/keep/note" + std::to_string(i) + ".txt", "fenrowan\n");
  WriteFile(docs_ + "/skip/gone.txt", "marrowvale\n");
  ASSERT_NO_FATAL_FAILURE(Install(29));
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  ASSERT_EQ(Matches("marrowvale"), 1);
  // The documents page's OK as it stores an excluded folder.
  const std::string root_key = file_agent::kFileAgentKey + "\\Roots\\r1";
  SetRegValue(root_key.c_str(), "Partial", 1u);
  SetRegValue((root_key + "\\Exclude").c_str(), "0", CString(docs_ + "/skip"));
  // The default speed: a pause after every document, long enough to watch.
  ASSERT_EQ(indexer::GetUpdateSpeed(), 33u);
  // The indexer stays idle until Update, whatever the hour the test runs at:
  // the daily index (by default at noon) is half a day away.
  const indexer::OleDate now = indexer::OleDate::Now();
  indexer::ScheduleRecord schedule = indexer::ScheduleRecord::Default();
  schedule.words[8] = static_cast<uint32_t>((now.ToCivil().hour + 12) % 24);
  indexer::SaveSchedule(schedule, indexer::ComputeNextIndex(schedule, now, {}, {}));
  ServedView view;
  ASSERT_TRUE(view.Open());
  PipeBrowser& browser = view.browser();
  ASSERT_EQ(browser.Act(Click("li.icon button.tray-menu")), "yes");
  ASSERT_TRUE(browser.WaitFor("document.querySelector('section.menu')"));
  ASSERT_EQ(browser.Act(Click("section.menu li[data-item=\"32771\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("Lumora Trovix Indexer")) << browser.Eval("document.title");

  // Idle: the statistics and the next index, each value by its label.
  ASSERT_TRUE(browser.WaitFor("document.querySelector('output.value')"))
      << browser.Eval("document.body.innerHTML");
  EXPECT_EQ(browser.Eval(kNamedValues),
            "1117=Index created:|1031=Last update completed:|1012=Index size (KB):|"
            "1011=Number of objects:|1013=Next scheduled index:");
  EXPECT_EQ(browser.Eval("document.querySelector('div.control[data-id=\"1011\"] output')"
                         ".textContent"),
            "13");
  Screenshots(browser, "view-index-management");
  lumora::testing::ExpectEveryControlReachedByTab(browser);

  // Advanced, then Update.
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1008\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("Advanced indexing")) << browser.Eval("document.title");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"3\"] button")), "yes");
  ASSERT_TRUE(view.OnWindow("Lumora Trovix Indexer")) << browser.Eval("document.title");
  const std::string checked =
      "(function(){var o=document.querySelector('div.control[data-id=\"1064\"] output');"
      "return o?Number(o.textContent):0})()";
  ASSERT_TRUE(browser.WaitFor(checked + ">0")) << browser.Eval("document.body.innerHTML");
  const std::string running =
      "document.querySelector('div.control[data-id=\"1008\"] button').textContent==="
      "'Stop Indexing'";
  EXPECT_EQ(browser.Eval("(" + running + ")+''"), "true");
  EXPECT_EQ(browser.Eval(kNamedValues),
            "1117=Index created:|1031=Last update completed:|1012=Index size (KB):|"
            "1011=Number of objects:|1038=Indexing started:|1042=New words:|"
            "1015=Items being added:|1064=Documents checked:|1029=Currently indexing:");
  Screenshots(browser, "view-index-management-update");
  // It goes on counting until it ends, as a person would see.
  const std::string first = browser.Eval(checked + "+''");
  ASSERT_TRUE(browser.WaitFor("!(" + running + ")||" + checked + ">" + first));
  ASSERT_TRUE(browser.WaitFor("!(" + running + ")")) << browser.Eval("document.body.innerHTML");
  // Done, it counts the documents of the index, not those it added.
  const std::string objects = "document.querySelector('div.control[data-id=\"1011\"] output')";
  EXPECT_TRUE(browser.WaitFor(objects + "&&" + objects + ".textContent==='12'"))
      << browser.Eval("document.body.innerHTML");
  view.server().Signal(SIGTERM);
  EXPECT_EQ(view.server().Wait(60000), 0) << view.server().Output();
  EXPECT_EQ(Matches("marrowvale"), 0);
  EXPECT_EQ(Matches("fenrowan"), 12);
}

// The tray's window through the view: its system menu's About item opens
// the about box; Advanced clicked with Ctrl opens the log switches, where
// ticking "brindo/index" and the file agent's line makes the next crawl of
// the same program write the index log, the converter's log lines and the
// agent's own.
TEST_F(BrindoViewTest, AboutAndTheLogSwitchesAreReachedFromTheTraysWindow) {
  WriteFile(docs_ + "/first.txt", "larkspindle\n");

  ASSERT_NO_FATAL_FAILURE(Install(19));
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  CString base_path;
  ASSERT_TRUE(GetRegValue(kProductRoot, "BasePath", base_path));
  const std::string log_path = base_path.str() + "/logs/TIV_BRINDO.LOG";
  auto log = [&] {
    std::ifstream in(log_path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The switches are off at start: the crawls so far wrote no index log
  // and the agent logged nothing.
  ASSERT_EQ(log().find("Thread - thread starting"), std::string::npos) << log();
  ASSERT_EQ(log().find("File agent - indexing"), std::string::npos) << log();
  WriteFile(docs_ + "/second.txt", "larkspindle\n");

  Program server({"TIV_BRINDO", "--serve"}, lumora::testing::TestRoot() + "/serve.txt");
  ASSERT_TRUE(server.started());
  const std::string port = WaitForPorts(server).settings;
  ASSERT_FALSE(port.empty()) << server.Output();

  PipeBrowser browser(lumora::testing::TestRoot() + "/chromium");
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + port + "/"));
  ASSERT_TRUE(
      browser.WaitFor("[].some.call(document.querySelectorAll('li.icon .tip'),function(t){"
                      "return t.textContent.indexOf('Lumora Trovix')===0})"))
      << server.Output();
  auto on_window = [&](const std::string& title) {
    return browser.WaitFor("document.title===" + PipeBrowser::Quote(title + " - Lumora windows"));
  };

  // "Index Management..." shows the tray's window.
  ASSERT_EQ(browser.Act(Click("li.icon button.tray-menu")), "yes");
  ASSERT_TRUE(browser.WaitFor("document.querySelector('section.menu')"));
  ASSERT_EQ(browser.Act(Click("section.menu li[data-item=\"32771\"] button")), "yes");
  ASSERT_TRUE(on_window("Lumora Trovix Indexer")) << browser.Eval("document.title");

  // Its system menu carries the About item, which opens the about box.
  const std::string about_item =
      "[].slice.call(document.querySelectorAll('section.system-menu button')).find(function(b){"
      "return b.textContent==='About Lumora Trovix Indexer'})";
  ASSERT_TRUE(browser.WaitFor("!!" + about_item)) << browser.Eval("document.body.innerHTML");
  ASSERT_EQ(browser.Act("(function(){var b=" + about_item + ";b.click();return 'yes'})()"), "yes");
  ASSERT_TRUE(on_window("About Lumora Trovix")) << browser.Eval("document.title");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1\"] button")), "yes");
  // Closed, it gives the page back to the window it came from.
  ASSERT_TRUE(on_window("Lumora Trovix Indexer")) << browser.Eval("document.title");

  // Advanced with Ctrl held: the log switches.
  ASSERT_TRUE(browser.MouseClick("div.control[data-id=\"1008\"] button", true));
  ASSERT_TRUE(on_window("Debug Logging")) << browser.Eval("document.title");
  const std::string index_box =
      "document.querySelector('div.control[data-id=\"1045\"] input[type=checkbox]')";
  ASSERT_TRUE(browser.WaitFor(index_box + " && !" + index_box + ".checked"));
  ASSERT_EQ(browser.Act("(function(){var i=" + index_box + ";i.click();return 'yes'})()"), "yes");
  // The box shows its tick at once; the window has it once the page is
  // drawn again with the server's state.
  ASSERT_TRUE(browser.WaitFor(
      "document.querySelector('div.control[data-id=\"1045\"]').dataset.checked==='1' && " +
      index_box + ".checked"))
      << browser.Eval("document.body.innerHTML");
  // The file agent's line in the agents' check list, off until ticked.
  ASSERT_TRUE(browser.WaitFor(LineBox(kIdcDebugAgents, "Documents") + "==='off'"))
      << browser.Eval("document.body.innerHTML");
  ASSERT_EQ(browser.Act(ClickLine(kIdcDebugAgents, "Documents", "input.mark")), "yes");
  ASSERT_TRUE(browser.WaitFor(LineBox(kIdcDebugAgents, "Documents") + "==='on' && " +
                              LineBox(kIdcDebugAgents, "Documents", true) + "==='on'"))
      << browser.Eval("document.body.innerHTML");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1\"] button")), "yes");
  ASSERT_TRUE(on_window("Lumora Trovix Indexer")) << browser.Eval("document.title");

  // Advanced again, without Ctrl: an update crawl, which now logs.
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"1008\"] button")), "yes");
  ASSERT_TRUE(on_window("Advanced indexing")) << browser.Eval("document.title");
  ASSERT_EQ(browser.Act(Click("div.control[data-id=\"3\"] button")), "yes");
  ASSERT_TRUE(Eventually([&] {
    return log().find("Thread - thread exiting") != std::string::npos;
  })) << log();
  EXPECT_NE(log().find("Thread - thread starting"), std::string::npos) << log();
  EXPECT_NE(log().find("Starting quill for the"), std::string::npos) << log();
  EXPECT_NE(log().find("File agent - indexing " + docs_ + "/second.txt"), std::string::npos)
      << log();
  server.Signal(SIGTERM);
  EXPECT_EQ(server.Wait(60000), 0) << server.Output();
  EXPECT_EQ(Matches("larkspindle"), 2);
}

// The Connection page's HTTP Proxy, typed after "Manual proxy
// configuration" is chosen from each of the page's choices, and OK clicked
// straight after or at a person's pace: the address typed is the one
// stored.
TEST_F(BrindoViewTest, TheConnectionPagesTypedProxyIsStoredByAnOkClickedAtOnce) {
  WriteFile(docs_ + "/a.txt", "osprealine\n");
  ASSERT_NO_FATAL_FAILURE(Install(17));
  SetRegValue(kDispatcherKey, "ManualProxy", 1u);
  SetRegValue(kDispatcherKey, "ManualUseProxy", 1u);
  SetRegValue(kDispatcherKey, "ManualProxyURL", CString("http://old.example.com:8"));
  ServedView view;
  ASSERT_TRUE(view.Open());
  PipeBrowser& browser = view.browser();
  auto open_connection = [&] {
    return browser.Act(Click("li.icon button.tray-menu")) == "yes" &&
           browser.WaitFor("document.querySelector('section.menu')") &&
           browser.Act(Click("section.menu li[data-item=\"32776\"] button")) == "yes" &&
           browser.WaitFor("document.querySelector('button.tab')") &&
           browser.Act(ClickTab("Connection")) == "yes" &&
           browser.WaitFor(OnSheetPage("Connection"));
  };
  // Chooses radio `id`; the page the choice answers with comes back. A
  // radio chosen already asks for nothing.
  auto radio = [&](unsigned id) {
    const std::string input =
        "document.querySelector('div.control[data-id=\"" + std::to_string(id) + "\"] input')";
    const std::string done = browser.Act("(function(){var i=" + input +
                                         ";if(i.checked)return 'was';document.body.dataset.old="
                                         "'1';i.click();return 'yes'})()");
    return done == "was" ||
           (done == "yes" && browser.WaitFor("!document.body.dataset.old&&" + input + ".checked"));
  };
  const std::string ok = "section.dialog > div.control[data-id=\"1\"] button";
  const std::string field = "div.control[data-id=\"1015\"] input[name^=v]";
  const struct {
    const char* from;
    unsigned radio;  // chosen and kept by an OK first
    int hold_ms;
  } cases[] = {{"no proxy", 1027, 0}, {"the browser's proxy", 1004, 120}, {"manual", 1006, 0}};
  int tries = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    const std::string typed = "http://tenth.example.com:" + std::to_string(3 + tries++);
    ASSERT_TRUE(open_connection()) << browser.Eval("location.href");
    ASSERT_TRUE(radio(c.radio));
    ASSERT_TRUE(browser.MouseClick(ok, false));
    ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << view.server().Output();

    ASSERT_TRUE(open_connection()) << browser.Eval("location.href");
    ASSERT_TRUE(radio(1006));
    ASSERT_TRUE(browser.WaitFor("(function(){var i=document.querySelector(" +
                                PipeBrowser::Quote(field) + ");return !!i&&!i.disabled})()"));
    ASSERT_TRUE(browser.MouseClick(field, false));
    ASSERT_EQ(browser.Act("(function(){var i=document.querySelector(" + PipeBrowser::Quote(field) +
                          ");i.select();return document.activeElement===i?'yes':''})()"),
              "yes");
    browser.Type(typed);
    ASSERT_TRUE(browser.MouseClick(ok, false, c.hold_ms));
    ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << view.server().Output();
    CString stored;
    EXPECT_TRUE(Eventually([&] {
      return GetRegValue(kDispatcherKey, "ManualProxyURL", stored) && stored.str() == typed;
    })) << stored.str();
    uint32_t manual = 0;
    EXPECT_TRUE(GetRegValue(kDispatcherKey, "ManualUseProxy", &manual) && manual == 1);
  }
  view.server().Signal(SIGTERM);
  EXPECT_EQ(view.server().Wait(60000), 0) << view.server().Output();
}

}  // namespace
}  // namespace brindo
