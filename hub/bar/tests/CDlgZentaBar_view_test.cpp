// The bar as a person uses it through the window view, in headless
// Chromium: the bar runs on a thread of its own with recording command
// objects and a browser window to serve, and the view of this process shows
// it. A tool bar button's click runs its command once; context help over
// each tool bar button shows its topic; the LM Menu opens the bar menu, whose
// New Search empties the query; Advanced Search shows the date fields and
// Refine searches as a refinement; no button is named "_". A screenshot of
// the bar's page goes to <build>/artifacts/.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "applib/ASearchService.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/commands/CPISearch.h"
#include "hub/commands/testing/test_command_host.h"
#include "hub/tests/page_steps.h"
#include "platform/controls/help.h"
#include "platform/testing/pipe_browser.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

namespace fs = std::filesystem;
using hub::testing::Observed;
using hub::testing::Shows;
using lumora::testing::PipeBrowser;

// A command object that counts its runs, from the bar's thread.
class CountingPlugIn : public CPCPlugIn {
 public:
  bool Go(HWND window) override {
    ++runs;
    return CPCPlugIn::Go(window);
  }
  std::atomic<int> runs{0};
};

// The search command, recording each search, whether it refines, and the
// simple query it was last given.
class RecordingSearch : public CPISearch {
 public:
  bool SetSimpleQuery(const CString& text) override {
    {
      std::lock_guard<std::mutex> l(mu_);
      query_ = text.str();
    }
    return CPISearch::SetSimpleQuery(text);
  }
  bool Search(HWND /*window*/, bool refine) override {
    (refine ? refines : searches)++;
    return true;
  }
  std::string Query() {
    std::lock_guard<std::mutex> l(mu_);
    return query_;
  }
  std::atomic<int> searches{0};
  std::atomic<int> refines{0};

 private:
  std::mutex mu_;
  std::string query_;  // guarded by mu_
};

class TestBar : public CDlgZentaBar {
 public:
  explicit TestBar(CommandHost& host) : CDlgZentaBar(&tivhook::IdentifyBrowserWindow, host) {}
  void SetBrowser(HWND window) { m_hBrowser = window; }
};

std::string Artifact(const std::string& name) {
  return (fs::path(lumora::testing::BinDir()) / ".." / "artifacts" / name).string();
}

// Script: the first element of control `id` matching `rest`.
std::string ControlSel(unsigned id, const std::string& rest) {
  return "div.control[data-id=\"" + std::to_string(id) + "\"] " + rest;
}

// Script: "1" when control `id` is shown, else "0".
std::string Shown(unsigned id) {
  return "document.querySelector('div.control[data-id=\"" + std::to_string(id) +
         "\"]').dataset.visible";
}

// Script that clicks the first enabled element `selector` finds; "yes"
// when there was one.
std::string Click(const std::string& selector) {
  return "(function(){var b=document.querySelector(" + PipeBrowser::Quote(selector) +
         ");if(!b||b.disabled)return 'no';b.click();return 'yes'})()";
}

class BarViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PipeBrowser::kChromium))
        << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
    for (int slot : {0, 3, 4, 5, 6}) host_.SetPlugIn(slot, &plug_ins_[slot]);
    host_.SetPlugIn(2, &search_);
    // The bar's own pages: every page command applies.
    auto* service = new ASearchService("Browsed", 1004);
    service->Refine(1);
    service->LINKIndex(5);
    tree_.Add(service, 0);
    g_lSelectedScopeId = 5;
    gZBConfigInfoData.SetLocation(3);  // floating: shown without a browser
    gZBConfigInfoData.SetIndexing(1);  // the Remember button shown
    lumora::SetHelpRecorder([this](const lumora::HelpRequest& r) {
      std::lock_guard<std::mutex> l(mu_);
      topics_.push_back(r.topic);
    });

    // The bar's thread: the bar, a browser window it serves, and its loop.
    std::promise<HWND> made;
    ui_ = std::thread([this, &made] {
      TestBar bar(host_);
      bar.SetScopeTreeSource([this] { return &tree_; });
      if (!bar.Create()) {
        made.set_value(0);
        return;
      }
      const HWND browser =
          lumora::CreateWindowWithHandler("IEFrame", "Page", WS_VISIBLE, 0, 0, nullptr);
      bar.SetBrowser(browser);
      bar.SelectSearchSpace();
      bar.ShowPageURL("http://example.com/page", 0);
      made.set_value(bar.GetSafeHwnd());
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0) > 0) {
        if (!bar.PreTranslateMessage(msg)) DispatchMessage(&msg);
      }
      bar.SetBrowser(0);
      DestroyWindow(browser);
    });
    bar_ = made.get_future().get();
    ASSERT_NE(bar_, 0u);

    lumora::view::ViewOptions options;
    options.first_port = 0;
    options.presence_ms = 600000;
    server_ = std::make_unique<lumora::view::ViewServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    browser_ = std::make_unique<PipeBrowser>(lumora::testing::TestRoot() + "/chromium");
    ASSERT_TRUE(browser_->Open(BarPage()));
    ASSERT_TRUE(Shows(*browser_, kOnBar));
  }

  void TearDown() override {
    browser_.reset();
    if (server_) server_->Stop();
    if (bar_ != 0) PostMessage(bar_, WM_COMMAND, CDlgZentaBar::kCmdClose, 0);
    if (ui_.joinable()) ui_.join();
    lumora::SetHelpRecorder(nullptr);
    for (int slot = 0; slot < 8; ++slot) host_.SetPlugIn(slot, nullptr);
    g_lSelectedScopeId = 0;
  }

  std::string BarPage() const {
    return "http://127.0.0.1:" + std::to_string(server_->port()) + "/w/" + std::to_string(bar_);
  }
  std::vector<DWORD> Topics() {
    std::lock_guard<std::mutex> l(mu_);
    return topics_;
  }

  static constexpr char kOnBar[] =
      "document.querySelector('section.dialog h1') && "
      "document.querySelector('div.toolbar')";

  hub::testing::TestCommandHost host_;
  CountingPlugIn plug_ins_[8];
  RecordingSearch search_;
  AFolderTree tree_;
  std::thread ui_;
  HWND bar_ = 0;
  std::unique_ptr<lumora::view::ViewServer> server_;
  std::unique_ptr<PipeBrowser> browser_;
  std::mutex mu_;
  std::vector<DWORD> topics_;  // guarded by mu_
};

TEST_F(BarViewTest, ToolBarMenuAndSearchesWorkAsAPersonUsesThem) {
  PipeBrowser& browser = *browser_;
  EXPECT_TRUE(browser.Screenshot(Artifact("view-bar-tool-bar.png")));

  // Every button is named: by its text, or by its tip where it shows an
  // image. None is "_".
  EXPECT_EQ(browser.Eval("String([].slice.call(document.querySelectorAll('button'))"
                         ".filter(function(b){return b.textContent.trim()==='_'}).length)"),
            "0");
  const struct {
    UINT command;
    int slot;
    const char* name;
    DWORD topic;
  } buttons[] = {
      {CDlgZentaBar::kCmdFindSimilar, 6, "Find Similar", 2605},
      {CDlgZentaBar::kCmdSummarize, 5, "Summarize", 2606},
      {CDlgZentaBar::kCmdReferring, 3, "Referring", 2607},
      {CDlgZentaBar::kCmdSiteURLs, 4, "Site URLs", 2608},
      {CDlgZentaBar::kCmdRemember, 0, "Remember This", 2609},
  };
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(browser.Eval("document.querySelector('div.toolbar " +
                           ControlSel(b.command, "button") + "').textContent"),
              b.name);
  }

  // A click on Find Similar runs it once.
  ASSERT_EQ(browser.Act(Click(ControlSel(CDlgZentaBar::kCmdFindSimilar, "button"))), "yes");
  ASSERT_TRUE(Observed(browser, [&] { return plug_ins_[6].runs.load() == 1; }))
      << browser.Eval("document.body.innerHTML");
  ASSERT_TRUE(Shows(browser, kOnBar));
  EXPECT_EQ(plug_ins_[6].runs.load(), 1);

  // Context help, then a tool bar button: its topic, shown to the person;
  // the command does not run.
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.name);
    const size_t before = Topics().size();
    const int runs = plug_ins_[b.slot].runs.load();
    ASSERT_EQ(browser.Act(Click(ControlSel(CDlgZentaBar::kCmdContextHelp, "button"))), "yes");
    ASSERT_TRUE(Shows(browser, kOnBar));
    ASSERT_EQ(browser.Act(Click(ControlSel(b.command, "button"))), "yes");
    ASSERT_TRUE(Observed(browser, [&] { return Topics().size() == before + 1; }))
        << browser.Eval("document.body.innerHTML");
    EXPECT_EQ(Topics().back(), b.topic);
    const std::string shown = "Topic " + std::to_string(b.topic);
    ASSERT_TRUE(
        Shows(browser, "document.body.textContent.includes(" + PipeBrowser::Quote(shown) + ")"));
    ASSERT_EQ(browser.Act(Click(ControlSel(IDOK, "button"))), "yes");
    ASSERT_TRUE(Shows(browser, kOnBar));
    EXPECT_EQ(plug_ins_[b.slot].runs.load(), runs);
  }

  // A query typed, then the LM Menu's New Search: the query is emptied and
  // the space's home page opened.
  const std::string query = ControlSel(CDlgZentaBar::kQueryCombo, "input[name^=v]");
  ASSERT_EQ(browser.Act("(function(){var f=document.querySelector(" + PipeBrowser::Quote(query) +
                        ");if(!f)return 'no';f.value='heron';"
                        "f.dispatchEvent(new Event('change',{bubbles:true}));return 'yes'})()"),
            "yes");
  ASSERT_TRUE(
      Shows(browser, "document.querySelector(" + PipeBrowser::Quote(query) + ").value==='heron'"));
  ASSERT_EQ(browser.Act(Click(ControlSel(CDlgZentaBar::kMenuButton, "button"))), "yes");
  const std::string new_search =
      "[].slice.call(document.querySelectorAll('section.menu li.item button'))"
      ".find(function(b){return b.textContent==='New Search'})";
  ASSERT_TRUE(Shows(browser, new_search));
  for (const char* item : {"Advanced Search", "Options..."}) {
    EXPECT_EQ(browser.Eval("String(!![].slice.call(document.querySelectorAll("
                           "'section.menu li.item button')).find(function(b){return "
                           "b.textContent===" +
                           PipeBrowser::Quote(item) + "}))"),
              "true")
        << item;
  }
  EXPECT_TRUE(browser.Screenshot(Artifact("view-bar-menu.png")));
  const int searches = search_.searches.load();
  ASSERT_EQ(browser.Act("(function(){var b=" + new_search + ";b.click();return 'yes'})()"), "yes");
  ASSERT_TRUE(Observed(browser, [&] { return search_.searches.load() == searches + 1; }))
      << browser.Eval("document.body.innerHTML");
  ASSERT_TRUE(browser.Open(BarPage()));
  ASSERT_TRUE(Shows(browser, kOnBar));
  EXPECT_EQ(browser.Eval("document.querySelector(" + PipeBrowser::Quote(query) + ").value"), "");

  // Advanced Search shows the date fields; Refine searches as a refinement.
  const std::string dates = Shown(CDlgZentaBar::kStartDate);
  EXPECT_EQ(browser.Eval(dates), "0");
  ASSERT_EQ(browser.Act(Click(ControlSel(CDlgZentaBar::kMenuButton, "button"))), "yes");
  const std::string advanced =
      "[].slice.call(document.querySelectorAll('section.menu li.item button'))"
      ".find(function(b){return b.textContent==='Advanced Search'})";
  ASSERT_TRUE(Shows(browser, advanced));
  ASSERT_EQ(browser.Act("(function(){var b=" + advanced + ";b.click();return 'yes'})()"), "yes");
  ASSERT_TRUE(browser.Open(BarPage()));
  ASSERT_TRUE(Shows(browser, kOnBar));
  EXPECT_TRUE(Shows(browser, dates + "==='1'"));
  for (UINT id : {CDlgZentaBar::kDateList, CDlgZentaBar::kEndDate, CDlgZentaBar::kAdvancedQuery}) {
    EXPECT_EQ(browser.Eval(Shown(id)), "1") << id;
  }
  EXPECT_TRUE(browser.Screenshot(Artifact("view-bar-advanced.png")));
  ASSERT_EQ(browser.Act(Click(ControlSel(CDlgZentaBar::kRefineButton, "button"))), "yes");
  EXPECT_TRUE(Observed(browser, [&] { return search_.refines.load() == 1; }))
      << browser.Eval("document.body.innerHTML");
}

// A word typed into the query, then Search clicked at once, or pressed at
// a person's pace, or held down across the page's reloading once the word
// has arrived, or Enter: each searches the word typed.
TEST_F(BarViewTest, TheWordTypedIsSearchedWhateverThePaceOfTheSearch) {
  PipeBrowser& browser = *browser_;
  const std::string query = ControlSel(CDlgZentaBar::kQueryCombo, "input[name^=v]");
  const struct {
    const char* word;
    int hold_ms;  // -1: Enter
  } cases[] = {{"heron", 0}, {"egret", 120}, {"stork", 1500}, {"bittern", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    const int searches = search_.searches.load();
    ASSERT_TRUE(browser.TypeInto(query, c.word));
    if (c.hold_ms < 0) {
      browser.Press("Enter");
    } else {
      ASSERT_TRUE(
          browser.MouseClick(ControlSel(CDlgZentaBar::kSearchButton, "button"), false, c.hold_ms));
    }
    ASSERT_TRUE(Observed(browser, [&] { return search_.searches.load() == searches + 1; }))
        << browser.Eval("document.body.innerHTML");
    EXPECT_EQ(search_.Query(), c.word);
    EXPECT_TRUE(Shows(browser, std::string(kOnBar) + " && document.querySelector(" +
                                   PipeBrowser::Quote(query) +
                                   ").value===" + PipeBrowser::Quote(c.word)));
  }
}

}  // namespace
