// The window view in a real browser, used as a person uses it: headless
// Chromium keeps the desktop page open while this process opens a dialog
// and a message box; each comes forward, takes the person's clicks, typing
// and keys, and the browser returns to the desktop when it closes. A
// dialog that a Ctrl click opens from its owner's queue takes a tick and
// gives the page back to its owner when it closes. The
// message box's page is saved as PNGs in <build>/artifacts/ at 1280 and
// 390 pixels wide. Typing then pressing a button at once, at a person's
// pace or with Enter reaches the press, with script and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/message_box.h"
#include "platform/testing/pipe_browser.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/view/window_pages.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

namespace lumora::view {
namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::PipeBrowser;

std::string Artifact(const std::string& name) {
  return (fs::path(lumora::testing::BinDir()) / ".." / "artifacts" / name).string();
}

constexpr char kOnDesktop[] =
    "location.pathname==='/' && document.querySelector('h1').textContent==='Desktop'";

// True when the accessibility tree holds a node of `role` named `name`.
bool Announced(const std::string& tree, const std::string& role, const std::string& name) {
  size_t at = 0;
  while ((at = tree.find("\"nodeId\"", at)) != std::string::npos) {
    const size_t end = tree.find("\"nodeId\"", at + 1);
    const std::string node = tree.substr(at, end == std::string::npos ? end : end - at);
    if (node.find("\"value\":\"" + role + "\"") != std::string::npos &&
        node.find("\"value\":\"" + name + "\"") != std::string::npos) {
      return true;
    }
    at = end;
  }
  return false;
}

// A view of this process with a person present, and a browser on its
// desktop page.
class ViewBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PipeBrowser::kChromium))
        << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
    ViewOptions options;
    options.first_port = 0;
    options.presence_ms = 600000;
    server_ = std::make_unique<ViewServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    browser_ = std::make_unique<PipeBrowser>(lumora::testing::TestRoot() + "/chromium");
    ASSERT_TRUE(browser_->Open("http://127.0.0.1:" + std::to_string(server_->port()) + "/"));
    ASSERT_TRUE(browser_->WaitFor(kOnDesktop));
  }

  std::unique_ptr<ViewServer> server_;
  std::unique_ptr<PipeBrowser> browser_;
};

// Closes `dialog`, which `result` runs modal, unless it has ended, so that
// a test that stops at a failed step ends there instead of waiting for it.
class CloseOnExit {
 public:
  CloseOnExit(DialogModel& dialog, std::future<INT>& result) : dialog_(dialog), result_(result) {}
  ~CloseOnExit() {
    if (result_.valid() && result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
        dialog_.hwnd() != 0) {
      PostMessage(dialog_.hwnd(), WM_COMMAND, IDCANCEL, 0);
    }
  }
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;

 private:
  DialogModel& dialog_;
  std::future<INT>& result_;
};

class Schedule : public DialogModel {
 public:
  Schedule() : DialogModel(0, "Schedule") {
    AddControl(10, "Static", "&Time:");
    AddControl(11, "Edit", "12:00");
    AddControl(12, "Button", "&Daily", BS_RADIOBUTTON);
    AddControl(13, "Button", "&Weekly", BS_RADIOBUTTON);
    AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
    AddControl(IDCANCEL, "Button", "Cancel");
    SetDefaultAnswer(std::nullopt);
  }
  std::atomic<int> weekly_clicks{0};
  std::string time;  // read after DoModal returns

 protected:
  BOOL OnInitDialog() override {
    CheckDlgButton(12, 1);
    return TRUE;
  }
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if ((LOWORD(w) == 12 || LOWORD(w) == 13) && HIWORD(w) == BN_CLICKED) {
      if (LOWORD(w) == 13) ++weekly_clicks;  // before the page can show it
      CheckDlgButton(12, LOWORD(w) == 12);
      CheckDlgButton(13, LOWORD(w) == 13);
      return TRUE;
    }
    return DialogModel::OnCommand(w, l);
  }
  void OnOK() override {
    time = GetDlgItemText(11) + (IsDlgButtonChecked(13) ? " weekly" : " daily");
    DialogModel::OnOK();
  }
};

TEST_F(ViewBrowserTest, WindowsComeForwardAndTakeThePersonsClicksKeysAndTyping) {
  PipeBrowser& browser = *browser_;

  // A dialog opens: the page goes to it.
  Schedule dialog;
  std::future<INT> result = std::async(std::launch::async, [&] { return dialog.DoModal(); });
  const CloseOnExit close(dialog, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Schedule - Lumora windows'"))
      << browser.Eval("location.href");
  // The static before the edit names it, as the browser announces it.
  EXPECT_TRUE(Announced(browser.AccessibilityTree(), "textbox", "Time:"));

  ASSERT_EQ(
      browser.Act("(function(){var r=document.querySelector('div.control[data-id=\"13\"] "
                  "input[type=radio]');if(!r)return 'no';r.focus();r.click();return 'yes'})()"),
      "yes");
  ASSERT_TRUE(browser.WaitFor(
      "document.querySelector('div.control[data-id=\"13\"]').dataset.checked==='1' && "
      "document.activeElement===document.querySelector('div.control[data-id=\"13\"] "
      "input[type=radio]')"))
      << browser.Eval("document.body.innerHTML");
  EXPECT_EQ(dialog.weekly_clicks, 1);

  // Typed into the field, then Enter: the dialog's default button.
  ASSERT_EQ(browser.Act("(function(){var i=document.querySelector('div.control[data-id=\"11\"] "
                        "input[name^=v]');i.focus();i.select();"
                        "return document.activeElement===i?'yes':''})()"),
            "yes");
  browser.Type("21:15");
  browser.Press("Enter");
  ASSERT_EQ(result.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  EXPECT_EQ(result.get(), IDOK);
  EXPECT_EQ(dialog.time, "21:15 weekly");
  ASSERT_TRUE(browser.WaitFor(kOnDesktop)) << browser.Eval("location.href");

  // A message box raised while the desktop is open comes forward; its
  // default button has the focus, and Enter answers it.
  const auto raised = std::chrono::steady_clock::now();
  std::future<INT> answer = std::async(std::launch::async, [] {
    return MessageBox(0, "The index is full.\nPurge the oldest documents now?", "Purge",
                      MB_YESNO | MB_ICONQUESTION);
  });
  ASSERT_TRUE(browser.WaitFor("document.querySelector('section.box')"));
  const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - raised);
  fprintf(stderr, "The message box came forward after %lld ms\n",
          static_cast<long long>(shown.count()));
  RecordProperty("forward_ms", static_cast<int>(shown.count()));
  EXPECT_EQ(browser.Eval("document.activeElement.textContent"), "Yes");
  EXPECT_TRUE(Announced(browser.AccessibilityTree(), "alertdialog", "Purge"));
  browser.SetSize(1280, 800);
  EXPECT_TRUE(browser.Screenshot(Artifact("view-message-box-1280.png")));
  browser.SetSize(390, 844);
  EXPECT_TRUE(browser.Screenshot(Artifact("view-message-box-390.png")));
  browser.Press("Enter");
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  EXPECT_EQ(answer.get(), IDYES);
  EXPECT_TRUE(browser.WaitFor(kOnDesktop)) << browser.Eval("location.href");
}

// A window that opens while the page is being drawn again, for a change
// its poll saw, comes forward all the same: the page drawn again knows
// what was open when the page it replaces was drawn, not what is open
// when it is.
TEST_F(ViewBrowserTest, AWindowOpenedWhileThePageIsDrawnAgainComesForward) {
  PipeBrowser& browser = *browser_;
  Schedule dialog;
  std::future<INT> result = std::async(std::launch::async, [&] { return dialog.DoModal(); });
  const CloseOnExit close(dialog, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Schedule - Lumora windows'"));
  const std::string page = browser.Eval("document.body.dataset.page");
  ASSERT_EQ(page, "/w/" + std::to_string(dialog.hwnd()));

  // The program changes the dialog; the page's poll sees it, and the page
  // drawn again is held on its way.
  ASSERT_TRUE(browser.HoldRequests({"*" + page, "*" + page + "?*"}));
  PostMessage(dialog.hwnd(), WM_COMMAND, MAKEWPARAM(13, BN_CLICKED), 0);
  std::string url;
  const std::string held = browser.NextHeld(&url);
  ASSERT_NE(held, "");
  ASSERT_NE(url.find(page), std::string::npos) << url;

  // Meanwhile a message box opens, and only then is the page drawn again.
  const size_t open = OpenThings().size();
  std::future<INT> answer = std::async(std::launch::async, [] {
    return MessageBox(0, "The schedule was saved.", "Schedule", MB_OK);
  });
  ASSERT_TRUE(Eventually([&] { return OpenThings().size() > open; }, std::chrono::seconds(30)));
  ASSERT_TRUE(browser.Release(held));
  ASSERT_TRUE(browser.HoldRequests({}));
  ASSERT_TRUE(browser.WaitFor("document.querySelector('section.box')"))
      << browser.Eval("location.href+' '+document.body.dataset.known");
  browser.Press("Enter");
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  EXPECT_EQ(answer.get(), IDOK);
  ASSERT_TRUE(browser.WaitFor("document.title==='Schedule - Lumora windows'"));
  EXPECT_EQ(dialog.weekly_clicks, 1);
  PostMessage(dialog.hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
}

// A dialog whose button 12 "Go" logs the text of field 11 as it finds it
// ("go TEXT"), and whose OK, its default button, does so too ("ok TEXT");
// neither ends it.
class Finder : public DialogModel {
 public:
  Finder() : DialogModel(0, "Finder") {
    AddControl(10, "Static", "&Words:");
    AddControl(11, "Edit");
    AddControl(12, "Button", "&Go");
    AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
    AddControl(IDCANCEL, "Button", "Close");
    SetDefaultAnswer(std::nullopt);
    OnCommandId(12, [this] { Log("go " + GetDlgItemText(11)); });
    OnCommandId(IDOK, [this] { Log("ok " + GetDlgItemText(11)); });
  }
  // Waits for the log's next line: long enough for a busy machine, short
  // enough that a press that never comes fails the test within a minute;
  // "" when none came.
  std::string Next() {
    std::string line;
    Eventually(
        [&] {
          std::lock_guard<std::mutex> l(mu_);
          if (log_.empty()) return false;
          line = log_.front();
          log_.erase(log_.begin());
          return true;
        },
        std::chrono::seconds(20));
    return line;
  }

 private:
  void Log(const std::string& line) {
    std::lock_guard<std::mutex> l(mu_);
    log_.push_back(line);
  }
  std::mutex mu_;
  std::vector<std::string> log_;  // guarded by mu_
};

// A person types into a field and presses a button straight away, or at a
// person's pace, or presses Enter: the press finds the text typed, every
// time, with the page's script and without it.
TEST_F(ViewBrowserTest, APressAfterTypingFindsTheTypedTextAtAnySpeed) {
  PipeBrowser& browser = *browser_;
  Finder finder;
  std::future<INT> result = std::async(std::launch::async, [&] { return finder.DoModal(); });
  const CloseOnExit close(finder, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Finder - Lumora windows'"));
  const std::string page = browser.Eval("location.href");
  const std::string field = "div.control[data-id=\"11\"] input[name^=v]";
  struct Case {
    const char* what;
    bool scripts;
    int hold_ms;  // -1: Enter
    const char* word;
  };
  const Case cases[] = {
      {"a click at once", true, 0, "heron"},
      {"a person's press", true, 120, "egret"},
      {"Enter", true, -1, "bittern"},
      {"no script, a click", false, 0, "crane"},
      {"no script, a press", false, 120, "stork"},
      {"no script, Enter", false, -1, "ibis"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.scripts) {
      ASSERT_TRUE(browser.Open(page));
      ASSERT_TRUE(browser.RunScripts(false));
      browser.Eval("location.reload()");
      ASSERT_TRUE(browser.WaitFor("document.querySelector('noscript button')"));
    }
    ASSERT_TRUE(browser.FocusField(field));
    browser.Type(c.word);
    if (c.hold_ms < 0) {
      browser.Press("Enter");
    } else {
      ASSERT_TRUE(browser.MouseClick("div.control[data-id=\"12\"] button", false, c.hold_ms));
    }
    ASSERT_EQ(finder.Next(), std::string(c.hold_ms < 0 ? "ok " : "go ") + c.word);
    // The page comes back showing the text; without script, at the address
    // the press was answered with, which the script would tidy.
    ASSERT_TRUE(browser.WaitFor("document.querySelector(" + PipeBrowser::Quote(field) +
                                ").value===" + PipeBrowser::Quote(c.word)));
    EXPECT_EQ(browser.Eval("String(location.search!=='')"), c.scripts ? "false" : "true");
  }
  browser.RunScripts(true);
  PostMessage(finder.hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
}

// A text of lines that starts with a blank line, as a reply's quoted
// message does, shows whole in its field, and a press on the page leaves it
// as the program set it.
TEST_F(ViewBrowserTest, ATextOfLinesStartingWithABlankLineIsShownAndKeptWhole) {
  PipeBrowser& browser = *browser_;
  constexpr char kText[] = "\n\n> quoted\n> lines";
  std::promise<std::string> found;
  DialogModel letter(0, "Letter");
  letter.AddControl(11, "Edit", kText, ES_MULTILINE);
  letter.AddControl(12, "Button", "&Go");
  letter.AddControl(IDCANCEL, "Button", "Close");
  letter.SetDefaultAnswer(std::nullopt);
  letter.OnCommandId(12, [&] { found.set_value(letter.GetDlgItemText(11)); });
  std::future<INT> result = std::async(std::launch::async, [&] { return letter.DoModal(); });
  const CloseOnExit close(letter, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Letter - Lumora windows'"));
  EXPECT_EQ(browser.Eval("document.querySelector('div.control[data-id=\"11\"] textarea').value"),
            kText);
  ASSERT_TRUE(browser.MouseClick("div.control[data-id=\"12\"] button", false));
  std::future<std::string> text = found.get_future();
  ASSERT_EQ(text.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  EXPECT_EQ(text.get(), kText);
}

// A person ticks a box and types into a field while the page is still
// being replaced by the tick's answer: the typing comes back in the field
// of the next page, and the press after it finds it; unless the tick made
// the program change that field, whose text the next page then shows. The
// tick's request is held on its way until the page's own script has typed
// and said so, so the typing reaches the page still shown however busy the
// machine.
TEST_F(ViewBrowserTest, TypingWhileAPressIsAnsweredIsKeptOnTheNextPage) {
  PipeBrowser& browser = *browser_;
  Finder finder;
  finder.AddControl(13, "Button", "&Exact", BS_AUTOCHECKBOX);
  finder.AddControl(14, "Button", "&Shore birds", BS_AUTOCHECKBOX);
  finder.OnCommandId(14, [&finder] { finder.SetDlgItemText(11, "wader"); });
  std::future<INT> result = std::async(std::launch::async, [&] { return finder.DoModal(); });
  const CloseOnExit close(finder, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Finder - Lumora windows'"));
  const std::string field = "div.control[data-id=\"11\"] input[name^=v]";
  const struct {
    const char* what;
    int box;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"the field left alone", 13, "plover", "plover"},
      {"the field changed by the program", 14, "snipe", "wader"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string box =
        "div.control[data-id=\"" + std::to_string(c.box) + "\"] input[type=checkbox]";
    ASSERT_TRUE(browser.HoldRequests({"*/act", "*/typed"}));
    ASSERT_EQ(browser.Act("(function(){document.body.dataset.old='1';document.querySelector(" +
                          PipeBrowser::Quote(box) +
                          ").click();setTimeout(function(){var i=document.querySelector(" +
                          PipeBrowser::Quote(field) + ");i.focus();i.value=" +
                          PipeBrowser::Quote(c.typed) + ";fetch('/typed')},0);return 'yes'})()"),
              "yes");
    std::vector<std::string> held_urls;
    for (int i = 0; i < 2; ++i) {
      std::string url;
      const std::string id = browser.NextHeld(&url);
      ASSERT_NE(id, "");
      held_urls.push_back(url.substr(url.rfind('/')));
      ASSERT_TRUE(browser.Release(id));
    }
    std::sort(held_urls.begin(), held_urls.end());
    EXPECT_EQ(held_urls, (std::vector<std::string>{"/act", "/typed"}));
    ASSERT_TRUE(browser.HoldRequests({}));
    ASSERT_TRUE(browser.WaitFor("!document.body.dataset.old"));
    EXPECT_EQ(
        browser.Eval("String(document.querySelector(" + PipeBrowser::Quote(box) + ").checked)"),
        "true");
    EXPECT_EQ(browser.Eval("document.querySelector(" + PipeBrowser::Quote(field) + ").value"),
              c.shown);
    ASSERT_TRUE(browser.MouseClick("div.control[data-id=\"12\"] button", false));
    ASSERT_EQ(finder.Next(), std::string("go ") + c.shown);
    ASSERT_TRUE(browser.WaitFor("document.querySelector(" + PipeBrowser::Quote(field) +
                                ").value===" + PipeBrowser::Quote(c.shown)));
  }
  PostMessage(finder.hwnd(), WM_COMMAND, IDCANCEL, 0);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
}

// A dialog that opens the log switches from its queue when button 20 is
// pressed, as a program's main window does.
class Owner : public DialogModel {
 public:
  static constexpr UINT kOpenSwitches = WM_APP + 1;
  Owner() : DialogModel(0, "Owner") {
    AddControl(20, "Button", "&Advanced...");
    AddControl(IDCANCEL, "Button", "Close");
    SetDefaultAnswer(std::nullopt);
    OnMessage(kOpenSwitches, [this](WPARAM ctrl, LPARAM) -> LRESULT {
      DialogModel switches(0, "Switches");
      switches.AddControl(30, "Button", "&Log", BS_AUTOCHECKBOX);
      switches.AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
      switches.OnCommandId(IDOK, [&] {
        logged = switches.IsDlgButtonChecked(30) != 0;
        switches.EndDialog(IDOK);
      });
      if (ctrl != 0) switches.DoModal(hwnd());
      return 0;
    });
  }
  std::atomic<bool> logged{false};

 protected:
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    if (LOWORD(w) != 20) return DialogModel::OnCommand(w, l);
    PostMessage(hwnd(), kOpenSwitches, GetKeyState(VK_CONTROL) < 0 ? 1 : 0, 0);
    return TRUE;
  }
};

TEST_F(ViewBrowserTest, CtrlClickOpensADialogWhoseTickRegistersAndWhichGivesThePageBack) {
  PipeBrowser& browser = *browser_;

  Owner owner;
  std::future<INT> result = std::async(std::launch::async, [&] { return owner.DoModal(); });
  const CloseOnExit close(owner, result);
  ASSERT_TRUE(browser.WaitFor("document.title==='Owner - Lumora windows'"));
  ASSERT_TRUE(browser.MouseClick("div.control[data-id=\"20\"] button", true));
  ASSERT_TRUE(browser.WaitFor("document.title==='Switches - Lumora windows'"))
      << browser.Eval("document.title");
  const std::string box =
      "document.querySelector('div.control[data-id=\"30\"] input[type=checkbox]')";
  ASSERT_EQ(
      browser.Act("(function(){var b=" + box + ";if(!b)return 'no';b.click();return 'yes'})()"),
      "yes");
  // The page the tick is answered with: a press made on the page before it
  // would be dropped, as the tick is still on its way.
  ASSERT_TRUE(browser.WaitFor(
      "document.querySelector('div.control[data-id=\"30\"]').dataset.checked==='1' && " + box +
      ".checked"))
      << browser.Eval("document.body.innerHTML");
  ASSERT_EQ(browser.Act("(function(){var b=document.querySelector('div.control[data-id=\"1\"] "
                        "button');if(!b)return 'no';b.click();return 'yes'})()"),
            "yes");
  ASSERT_TRUE(browser.WaitFor("document.title==='Owner - Lumora windows'")) << browser.Eval(
      "location.href+' '+sessionStorage.getItem('lumora.back')+' '+"
      "document.body.innerHTML");
  EXPECT_TRUE(owner.logged);
  ASSERT_EQ(browser.Act("(function(){var b=document.querySelector('div.control[data-id=\"2\"] "
                        "button');if(!b)return 'no';b.click();return 'yes'})()"),
            "yes");
  ASSERT_EQ(result.wait_for(std::chrono::seconds(PipeBrowser::kTimeoutSeconds)),
            std::future_status::ready);
  EXPECT_EQ(result.get(), IDCANCEL);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

// Two tabs of the view hold one stream, through the pages' shared worker,
// which opens it again for each page that comes so that the view knows
// the page it last sent is open. Once the last tab closes, the person has
// gone within a second or two, not after a page's reading time.
TEST_F(ViewBrowserTest, ThePersonGoesSoonAfterTheLastOfTwoTabsCloses) {
  PipeBrowser& browser = *browser_;
  const std::string first = browser.page();
  ASSERT_TRUE(browser.Open("http://127.0.0.1:" + std::to_string(server_->port()) + "/"));
  ASSERT_TRUE(browser.WaitFor(kOnDesktop));
  const std::string second = browser.page();
  const std::string load = browser.Eval("document.body.dataset.load");
  ASSERT_FALSE(load.empty());
  const std::string worker = browser.SharedWorker();
  ASSERT_FALSE(worker.empty());
  browser.Drive(worker);
  // The worker's stream is the second page's, and open.
  ASSERT_TRUE(Eventually(
      [&] {
        return browser.Eval("typeof n==='string'&&n===" + PipeBrowser::Quote(load) +
                            "&&s.readyState===1?'yes':'no'") == "yes";
      },
      std::chrono::seconds(PipeBrowser::kTimeoutSeconds)));
  EXPECT_TRUE(lumora::PersonWatching());

  ASSERT_TRUE(browser.Close(first));
  ASSERT_TRUE(browser.Close(second));
  // A page's reading time is ten minutes; a minute tells the two apart on
  // the busiest machine.
  EXPECT_TRUE(Eventually([] { return !lumora::PersonWatching(); }, std::chrono::seconds(60)));
}

}  // namespace
}  // namespace lumora::view
