// A found message opened from the search page, through the real programs:
// the resident indexer over a Maildir, the search server's result link,
// the launcher that runs the MAPI agent in a process of its own, and the
// window view, all driven in headless Chromium. While a settings page is
// open the message shows in its form there, with its sender, subject and
// words; Forward's To typed and Send pressed straight after sends it to the
// address typed; Reply composes "Re: ..." to the sender, and Send hands it to
// `sendmail -t -oi` and files it in "Sent", or, with no sendmail, shows
// the failure in the form and leaves the reply in "Drafts" until a Send
// once sendmail is back sends it. A settings page that makes no request for
// a while (its tab hidden, its timers throttled) is still open. With no
// settings page open the message goes to the user's mail program (the
// recording xdg-open) as an .eml copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "indexer/tests/indexer_on_root.h"
#include "platform/testing/pipe_browser.h"
#include "platform/testing/program.h"
#include "platform/testing/recording_programs.h"
#include "platform/testing/test_root.h"
#include "platform/windows/window.h"

namespace mapi_agent {
namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::PipeBrowser;
using lumora::testing::Program;
using lumora::testing::ReadWholeFile;
using lumora::testing::RecordingPrograms;
using lumora::testing::TestRoot;

constexpr char kIndexerKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Brindo";
constexpr char kSubject[] = "Lunch at the quay";
constexpr char kReplySubject[] = "Re: Lunch at the quay";
constexpr char kForwardSubject[] = "Fw: Lunch at the quay";
constexpr char kMessage[] =
    "From: Ann Lark <ann@example.org>\n"
    "To: Bob Reed <bob@example.org>\n"
    "Subject: Lunch at the quay\n"
    "Date: Tue, 14 Jul 1998 10:20:30 +0000\n"
    "Message-ID: <lunch.1@example.org>\n"
    "\n"
    "Meet at noon by the fernwhistle moorings.\n";
constexpr char kSendFailure[] =
    "Lumora is currently unable to send messages via Exchange mail. (Error code 0x80010105)";

// The form's controls (agents/mapi/message_form_dialog.h).
constexpr unsigned kFrom = 1001;
constexpr unsigned kTo = 1002;
constexpr unsigned kSubjectField = 1005;
constexpr unsigned kText = 1006;
constexpr unsigned kReply = 1010;
constexpr unsigned kForward = 1011;
constexpr unsigned kSend = 1013;
constexpr unsigned kStatus = 1014;
constexpr unsigned kClose = 2;

constexpr char kOnDesktop[] =
    "location.pathname==='/' && document.querySelector('h1') && "
    "document.querySelector('h1').textContent==='Desktop'";

std::string Control(unsigned id, const std::string& rest) {
  return "div.control[data-id=\"" + std::to_string(id) + "\"] " + rest;
}

// Script that clicks the button of control `id`; "yes" when there was one.
std::string Click(unsigned id) {
  return "(function(){var b=document.querySelector(" + PipeBrowser::Quote(Control(id, "button")) +
         ");if(!b||b.disabled)return 'no';b.click();return 'yes'})()";
}

// Script: the value of control `id`'s field.
std::string Field(unsigned id) {
  return "document.querySelector(" + PipeBrowser::Quote(Control(id, "[name^=v]")) + ").value";
}

// True once the page shows the window of another process titled `title`.
std::string OnWindow(const std::string& title) {
  return "document.querySelector('section.dialog.remote h1') && "
         "document.querySelector('section.dialog.remote h1').textContent===" +
         PipeBrowser::Quote(title);
}

// The messages of one of the Maildir's folders ("" for the inbox).
std::vector<std::string> MessagesIn(const std::string& maildir, const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const char* sub : {"/cur", "/new"}) {
    for (const auto& entry : fs::directory_iterator(maildir + folder + sub, ec)) {
      out.push_back(entry.path().string());
    }
  }
  return out;
}

class MailFormViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(PipeBrowser::kChromium))
        << "needs " << PipeBrowser::kChromium << ": apt-get install -y chromium";
    // Only the stand-ins and the system's plain programs are on PATH: a
    // mail transport of the machine must not get the test's messages.
    for (const char* system : {"/usr/bin/sendmail", "/bin/sendmail"}) {
      ASSERT_FALSE(fs::exists(system)) << system << " would send the test's mail";
    }
    programs_.emplace("/usr/bin:/bin");
    programs_->Add("xdg-open");
    programs_->Add("sendmail", true);

    maildir_ = fs::weakly_canonical(TestRoot()).string() + "/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir_ + "/" + sub);
    std::ofstream(maildir_ + "/cur/1.lunch:2,S", std::ios::binary) << kMessage;
    ASSERT_TRUE(
        lumora::testing::SetUpIndexerRoot({.app_files = {BRINDO_TEMPLATE},
                                           .libraries = {"TIV_FILE.so", "TIV_MAPI.so", "TIV_RUN"},
                                           .maildir = maildir_}));
    SetRegValue(kIndexerKey, "SettingsPort",
                20000 + static_cast<uint32_t>((getpid() + 11) % 20000));
    ASSERT_EQ(lumora::testing::RunToEnd({"TIV_BRINDO", "--crawl"}), 0);

    // The view's requests and answers, for a failure to show.
    view_log_ = TestRoot() + "/view.log";
    setenv("LUMORA_VIEW_LOG", view_log_.c_str(), 1);
    const uint16_t search_port = lumora::testing::ServeIndexer(indexer_);
    unsetenv("LUMORA_VIEW_LOG");
    ASSERT_NE(search_port, 0) << indexer_->Output();
    std::smatch m;
    const std::string out = indexer_->Output();
    ASSERT_TRUE(
        std::regex_search(out, m, std::regex("Settings at (http://127\\.0\\.0\\.1:[0-9]+)/")))
        << out;
    view_ = m[1].str();

    browser_.emplace(TestRoot() + "/chromium");
    ASSERT_TRUE(browser_->Open("http://127.0.0.1:" + std::to_string(search_port) +
                               "/?req=s&pg=q&q=fernwhistle&svc=" +
                               std::to_string(lumora::testing::kDocumentsAndMailSpace)));
    ASSERT_TRUE(browser_->WaitFor("document.querySelector('a[href*=\"launch=app\"]')"))
        << browser_->Eval("document.body.innerHTML");
    results_page_ = browser_->page();
  }

  void TearDown() override {
    browser_.reset();
    lumora::testing::StopIndexer(indexer_);
    indexer_.reset();
    programs_.reset();
  }

  // Opens the one result of the search page as its link does.
  void OpenResult() {
    const std::string driven = browser_->page();
    browser_->Drive(results_page_);
    EXPECT_EQ(browser_->Eval("String(document.querySelectorAll('a[href*=\"launch=app\"]').length)"),
              "1");
    EXPECT_EQ(browser_->Eval("document.querySelector('a[href*=\"launch=app\"]').click();'sent'"),
              "sent");
    browser_->Drive(driven);
  }

  // What the browser showed and what the view was asked and answered.
  std::string Shown() {
    return "\npage:\n" + browser_->Eval("document.body.innerHTML") + "\nview:\n" +
           ReadWholeFile(view_log_);
  }

  std::optional<RecordingPrograms> programs_;
  std::optional<Program> indexer_;
  std::optional<PipeBrowser> browser_;
  std::string maildir_;
  std::string view_log_;
  std::string view_;
  std::string results_page_;
};

TEST_F(MailFormViewTest, WithNoSettingsPageOpenTheMessageGoesToTheMailProgram) {
  OpenResult();
  std::string opened;
  ASSERT_TRUE(Eventually([&] {
    opened = programs_->Arguments("xdg-open");
    return !opened.empty();
  })) << indexer_->Output();
  ASSERT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;
  const std::string copy = opened.substr(0, opened.size() - 1);
  EXPECT_EQ(fs::path(copy).extension(), ".eml");
  EXPECT_EQ(ReadWholeFile(copy), kMessage);
}

// A settings page in a tab whose timers the browser throttles makes no
// request for longer than the view's presence time; the page is open all
// the same, so the result opened meanwhile shows in the message's form.
TEST_F(MailFormViewTest, WhileAThrottledSettingsPageIsOpenTheMessageShowsInItsForm) {
  ASSERT_TRUE(browser_->Open(view_ + "/"));
  ASSERT_TRUE(browser_->WaitFor(kOnDesktop));
  // As in a hidden tab, the page's timers no longer run: it polls no more.
  ASSERT_EQ(browser_->Eval("window.setTimeout=function(){};'stopped'"), "stopped");
  // Longer than the view's presence time (5 s) without a request of the
  // page: the time passing is what this test is about.
  std::this_thread::sleep_for(std::chrono::seconds(8));
  OpenResult();

  // No request of the settings page's comes meanwhile: the form's window
  // is looked for as a program of this installation does.
  ASSERT_TRUE(Eventually([&] {
    return FindWindow(nullptr, kSubject) != 0 || !programs_->Arguments("xdg-open").empty();
  })) << Shown();
  EXPECT_NE(FindWindow(nullptr, kSubject), 0u) << Shown();
  EXPECT_EQ(programs_->Arguments("xdg-open"), "");
  // Loaded anew, the page shows it.
  ASSERT_EQ(browser_->Eval("location.reload();'reloading'"), "reloading");
  EXPECT_TRUE(browser_->WaitFor(std::string(kOnDesktop) +
                                " && [].some.call(document.querySelectorAll('li.window.remote'),"
                                "function(w){return w.textContent.indexOf('Lunch')>=0})"))
      << Shown();
}

TEST_F(MailFormViewTest, WhileASettingsPageIsOpenTheMessageShowsInItsFormAndRepliesAreSent) {
  // The person is on the settings pages' desktop, which stays open.
  ASSERT_TRUE(browser_->Open(view_ + "/"));
  ASSERT_TRUE(browser_->WaitFor(kOnDesktop));
  OpenResult();

  // The form comes forward on the open page.
  ASSERT_TRUE(browser_->WaitFor(OnWindow(kSubject))) << Shown();
  EXPECT_EQ(browser_->Eval(Field(kFrom)), "Ann Lark <ann@example.org>");
  EXPECT_EQ(browser_->Eval(Field(kTo)), "Bob Reed <bob@example.org>");
  EXPECT_EQ(browser_->Eval(Field(kSubjectField)), kSubject);
  EXPECT_NE(browser_->Eval(Field(kText)).find("fernwhistle moorings"), std::string::npos);

  struct Case {
    const char* what;
    bool transport;
  };
  const Case cases[] = {{"sendmail installed", true}, {"no sendmail", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.transport) programs_->Remove("sendmail");
    ASSERT_EQ(browser_->Act(Click(kReply)), "yes") << Shown();
    ASSERT_TRUE(browser_->WaitFor(OnWindow(kReplySubject))) << Shown();
    EXPECT_EQ(browser_->Eval(Field(kSubjectField)), kReplySubject);
    EXPECT_EQ(browser_->Eval(Field(kTo)), "ann@example.org");
    ASSERT_EQ(browser_->Act(Click(kSend)), "yes") << Shown();
    if (c.transport) {
      ASSERT_TRUE(Eventually([&] { return MessagesIn(maildir_, "/.Sent").size() == 1; }))
          << Shown();
      // The reply's form has closed: the page is back on the message.
      EXPECT_TRUE(browser_->WaitFor(OnWindow(kSubject))) << Shown();
      EXPECT_EQ(programs_->Arguments("sendmail"), "-t\n-oi\n");
      const std::string input = "\n" + programs_->Input("sendmail");
      // The reply goes to the sender alone; the headers decide it.
      const std::string head = input.substr(0, input.find("\n\n", 1));
      EXPECT_NE(head.find("\nTo: ann@example.org\n"), std::string::npos) << input;
      EXPECT_EQ(head.find("bob@example.org"), std::string::npos) << input;
      EXPECT_NE(input.find(std::string("\nSubject: ") + kReplySubject + "\n"), std::string::npos)
          << input;
      EXPECT_TRUE(MessagesIn(maildir_, "/.Drafts").empty());
    } else {
      ASSERT_TRUE(browser_->WaitFor("document.querySelector(" +
                                    PipeBrowser::Quote(Control(kStatus, ".text")) +
                                    ").textContent===" + PipeBrowser::Quote(kSendFailure)))
          << Shown() << indexer_->Output();
      const std::vector<std::string> drafts = MessagesIn(maildir_, "/.Drafts");
      ASSERT_EQ(drafts.size(), 1u);
      EXPECT_NE(ReadWholeFile(drafts[0]).find(kReplySubject), std::string::npos);
      EXPECT_EQ(MessagesIn(maildir_, "/.Sent").size(), 1u);
      // The same form sends it once there is a transport again.
      programs_->Add("sendmail", true);
      ASSERT_EQ(browser_->Act(Click(kSend)), "yes") << Shown();
      ASSERT_TRUE(Eventually([&] { return MessagesIn(maildir_, "/.Sent").size() == 2; }))
          << Shown();
      EXPECT_TRUE(browser_->WaitFor(OnWindow(kSubject))) << Shown();
      EXPECT_TRUE(MessagesIn(maildir_, "/.Drafts").empty());
      const std::string input = "\n" + programs_->Input("sendmail");
      const std::string subject = std::string("\nSubject: ") + kReplySubject + "\n";
      size_t sent = 0;
      for (size_t at = input.find(subject); at != std::string::npos;
           at = input.find(subject, at + 1)) {
        ++sent;
      }
      EXPECT_EQ(sent, 2u) << input;  // one for each case
    }
    EXPECT_TRUE(MessagesIn(maildir_, "/.Outbox").empty());
  }

  // Forward: an address typed into To, then Send at once, or pressed at a
  // person's pace: the message goes to that address each time.
  const struct {
    const char* to;
    int hold_ms;
  } forwards[] = {{"cy@example.org", 0}, {"di@example.org", 120}};
  size_t sent = MessagesIn(maildir_, "/.Sent").size();
  for (const auto& f : forwards) {
    SCOPED_TRACE(f.to);
    ASSERT_EQ(browser_->Act(Click(kForward)), "yes") << Shown();
    ASSERT_TRUE(browser_->WaitFor(OnWindow(kForwardSubject))) << Shown();
    const std::string to = Control(kTo, "[name^=v]");
    ASSERT_TRUE(browser_->TypeInto(to, f.to));
    ASSERT_TRUE(browser_->MouseClick(Control(kSend, "button"), false, f.hold_ms));
    ASSERT_TRUE(Eventually([&] { return MessagesIn(maildir_, "/.Sent").size() == sent + 1; }))
        << Shown();
    ++sent;
    // The address typed is in no other message.
    const std::string input = "\n" + programs_->Input("sendmail");
    EXPECT_NE(input.find(std::string("\nTo: ") + f.to + "\n"), std::string::npos) << input;
    EXPECT_TRUE(browser_->WaitFor(OnWindow(kSubject))) << Shown();
  }

  // Closing the message's form ends the launcher's showing: the page goes
  // back to the desktop, which no longer lists the form.
  ASSERT_EQ(browser_->Act(Click(kClose)), "yes") << Shown();
  EXPECT_TRUE(browser_->WaitFor(std::string(kOnDesktop) +
                                " && ![].some.call(document.querySelectorAll('li.window.remote'),"
                                "function(w){return w.textContent.indexOf('Lunch')>=0})"))
      << Shown();
  EXPECT_EQ(MessagesIn(maildir_, "").size(), 1u);
  EXPECT_EQ(programs_->Arguments("xdg-open"), "");
}

}  // namespace
}  // namespace mapi_agent
