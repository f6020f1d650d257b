// The server's pages in a real browser: headless Chromium loads the default
// page and the result page of the search form, against the in-process
// server searching an index built in the test; driven over its debugging
// pipe, it types searches into the pages' own forms. The screenshots of the
// default page and of the answer of a space without an engine are kept in
// <build>/artifacts/ for a person to look at.
#include <gtest/gtest.h>

// The browser's output goes to a file, which the platform layer's process
// start does not offer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "common/object_string.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/index_fixture.h"
#include "dispatcher/tests/launch_recorder.h"
#include "dispatcher/tests/test_engine.h"
#include "platform/files/dir_walk.h"
#include "platform/testing/pipe_browser.h"

extern char** environ;

namespace {

using namespace dispatcher_test;

using lumora::testing::PipeBrowser;
constexpr const char* kChromium = PipeBrowser::kChromium;
constexpr int kBrowserTimeoutSeconds = PipeBrowser::kTimeoutSeconds;

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("0.0.0.0", 0);
  return l ? l->port() : 0;
}

// Runs the browser with `args` after the common headless switches, its
// standard output into `out_path`. The exit status, or -1 on a time-out.
int RunChromium(const std::vector<std::string>& args, const std::string& out_path) {
  std::string profile = lumora::testing::TestRoot() + "/chromium-profile";
  std::filesystem::create_directories(profile);
  std::vector<std::string> argv = {kChromium,
                                   "--headless",
                                   "--no-sandbox",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--user-data-dir=" + profile};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c_argv;
  for (auto& a : argv) c_argv.push_back(a.data());
  c_argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (out_path + ".err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid;
  int rc = posix_spawn(&pid, kChromium, &actions, nullptr, c_argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -2;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBrowserTimeoutSeconds);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class BrowserPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kChromium))
        << "Headless browser tests need " << kChromium
        << ": install the Debian package 'chromium' (apt-get install -y chromium)";
    InstallSettings(ShippedTemplate(), {{"Port", FreePort()}, {"ExpandQueries", 0}});
    tree_ = BuildTree();
    BuildIndex(FruitDocs(3));
    Server().SetLocalSearchBackend(nullptr, &fields_);
    Server().InstallIndexSearcher();
    AListener::Options options;
    options.timeout_ms = 10000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    base_ = "http://127.0.0.1:" + std::to_string(DispatcherApp().Port()) + "/";
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    Server().SetLocalSearchBackend(nullptr, nullptr);
  }

  std::string DumpDom(const std::string& url) {
    std::string out = lumora::testing::TestRoot() + "/dom.html";
    int rc = RunChromium({"--dump-dom", url}, out);
    EXPECT_EQ(rc, 0) << ReadFile(out + ".err");
    return ReadFile(out);
  }

  FakeFields fields_;
  Tree tree_;
  std::string base_;
};

TEST_F(BrowserPages, DefaultPageLoadsAndIsCaptured) {
  std::string dom = DumpDom(base_ + "?req=d");
  EXPECT_NE(dom.find("<h1>Search your desktop</h1>"), std::string::npos) << dom;
  EXPECT_NE(dom.find("name=\"q\""), std::string::npos);

  std::filesystem::path shot =
      std::filesystem::path(lumora::testing::BinDir()) / ".." / "artifacts" / "search-page.png";
  std::filesystem::create_directories(shot.parent_path());
  std::filesystem::remove(shot);
  std::string out = lumora::testing::TestRoot() + "/shot.txt";
  int rc = RunChromium({"--screenshot=" + shot.string(), "--window-size=1200,900",
                        "--hide-scrollbars", base_ + "?req=d"},
                       out);
  EXPECT_EQ(rc, 0) << ReadFile(out + ".err");
  ASSERT_TRUE(std::filesystem::exists(shot)) << ReadFile(out + ".err");
  std::string png = ReadFile(shot.string());
  ASSERT_GT(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

TEST_F(BrowserPages, FormSearchGivesTheResultPage) {
  // The query string as the default page's form submits it: the action
  // without its query, then the form's hidden fields in order and the words.
  std::string form = DumpDom(base_ + "?req=d&svc=" + std::to_string(tree_.local));
  std::smatch action;
  ASSERT_TRUE(std::regex_search(form, action, std::regex("<form[^>]* action=\"([^\"?]*)"))) << form;
  std::string url = action[1].str() + "?";
  std::regex hidden("<input type=\"hidden\" name=\"(\\w+)\" value=\"([^\"]*)\">");
  // The charset mark's "é" goes as the page's Windows-1252 sends it.
  for (std::sregex_iterator it(form.begin(), form.end(), hidden), end; it != end; ++it)
    url += (*it)[1].str() + "=" + ((*it)[2] == "\xC3\xA9" ? "%E9" : (*it)[2].str()) + "&";
  ASSERT_NE(form.find("name=\"q\""), std::string::npos);
  url += "q=apple+%3Cpie%3E";
  ASSERT_EQ(url,
            base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.local) + "&cs=%E9&q=apple+%3Cpie%3E");

  std::string dom = DumpDom(url);
  EXPECT_NE(dom.find("3 matching documents"), std::string::npos) << dom;
  for (const char* title : {">Doc 0</a>", ">Doc 1</a>", ">Doc 2</a>"}) {
    SCOPED_TRACE(title);
    EXPECT_NE(dom.find(title), std::string::npos);
  }
  // The query text reaches the page only escaped.
  EXPECT_EQ(dom.find("<pie>"), std::string::npos);
}

// As a user searches: the start page, a search typed into its form, then a
// second search typed into the results page's own form.
TEST_F(BrowserPages, SecondSearchFromTheResultsPage) {
  std::string profile = lumora::testing::TestRoot() + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  ASSERT_TRUE(browser.Open(base_ + "?req=d")) << ReadFile(profile + "/stderr.txt");
  ASSERT_TRUE(browser.WaitForPage("req=d"));

  auto search = [&](const std::string& words) {
    EXPECT_EQ(browser.Eval("const q = document.querySelector('form input[name=q]');"
                           "q.value = ''; q.focus(); 'ok'"),
              "ok");
    browser.Type(words);
    browser.Eval("document.querySelector('form input[name=q]').form.requestSubmit(); 'sent'");
    EXPECT_TRUE(browser.WaitForPage("q=" + words));
    return browser.Eval("document.documentElement.outerHTML");
  };
  std::string first = search("pear");
  EXPECT_NE(first.find("2 matching documents"), std::string::npos) << first;
  EXPECT_NE(first.find(">Doc 0</a>"), std::string::npos);
  EXPECT_NE(first.find(">Doc 2</a>"), std::string::npos);
  EXPECT_EQ(first.find(">Doc 1</a>"), std::string::npos);

  std::string second = search("number1");
  EXPECT_EQ(second.find("invalid search space"), std::string::npos) << second;
  EXPECT_NE(second.find("1 matching documents"), std::string::npos) << second;
  EXPECT_NE(second.find(">Doc 1</a>"), std::string::npos);
  EXPECT_EQ(second.find(">Doc 0</a>"), std::string::npos);
  EXPECT_EQ(browser.Eval("location.href"),
            base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.local) + "&cs=%E9&q=number1");
}

// The box of a Boolean query's results page searches as Boolean.
TEST_F(BrowserPages, BooleanResultsPageSearchesAsBoolean) {
  std::string profile = lumora::testing::TestRoot() + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  const std::string local = std::to_string(tree_.local);
  ASSERT_TRUE(browser.Open(base_ + "?req=s&pg=aq&svc=" + local + "&q=pear"))
      << ReadFile(profile + "/stderr.txt");
  ASSERT_TRUE(browser.WaitForPage("q=pear"));
  EXPECT_EQ(browser.Eval("const q = document.querySelector('form input[name=q]');"
                         "q.value = ''; q.focus(); 'ok'"),
            "ok");
  browser.Type("number1");
  browser.Eval("document.querySelector('form input[name=q]').form.requestSubmit(); 'sent'");
  ASSERT_TRUE(browser.WaitForPage("q=number1"));
  EXPECT_EQ(browser.Eval("location.href"),
            base_ + "?req=s&pg=aq&svc=" + local + "&cs=%E9&q=number1");
  const std::string page = browser.Eval("document.documentElement.outerHTML");
  EXPECT_NE(page.find("1 matching documents"), std::string::npos) << page;
}

// An engine's page whose script would mark the page if it ran, with a form
// of the engine's own.
constexpr char kEnginePage[] =
    "<html><body>\n"
    "<p id=\"r\">Engine result for the query</p>\n"
    "<script>document.getElementById('r').textContent = 'script ran';</script>\n"
    "<FORM action=\"http://engine.invalid/cgi-bin/query\" method=get><input name=\"q\"></FORM>\n"
    "</body></html>\n";

// Points the tree's web space at `engine` with link attribute `attribute`
// and selects it.
void UseEngine(uint32_t web, const TestEngine& engine, int attribute) {
  Server().Config().WithTree([&](AFolderTree& tree) {
    auto* s = dynamic_cast<ASearchService*>(tree.FindIndex(web));
    s->HostServer() = "127.0.0.1";
    s->HostPort(engine.port());
    s->HostScript() = "/cgi-bin/query";
    s->LINKAttribute(attribute);
    return 0;
  });
  ASSERT_TRUE(Server().Config().FindService(web, true));
}

// The default page's form carries the selected web space; its search shows
// the engine's page, through the local server, with the engine's script
// kept from running; the rewritten page's own form searches again through
// the local server.
TEST_F(BrowserPages, WebSpaceSearchesTheEngineThroughTheLocalServer) {
  TestEngine engine([](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, kEnginePage);
  });
  UseEngine(tree_.web, engine, 1);
  std::string profile = lumora::testing::TestRoot() + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  ASSERT_TRUE(browser.Open(base_ + "?req=d")) << ReadFile(profile + "/stderr.txt");
  ASSERT_TRUE(browser.WaitForPage("req=d"));
  EXPECT_EQ(browser.Eval("document.querySelector('form input[name=q]').focus(); 'ok'"), "ok");
  browser.Type("apple");
  browser.Eval("document.querySelector('form input[name=q]').form.requestSubmit(); 'sent'");
  ASSERT_TRUE(browser.WaitForPage("q=apple"));
  EXPECT_EQ(browser.Eval("location.href.startsWith(" + std::string("'") + base_ +
                         "?req=s') ? 'local' : location.href"),
            "local");
  EXPECT_EQ(browser.Eval("document.getElementById('r').textContent"),
            "Engine result for the query");
  ASSERT_EQ(engine.Requests().size(), 1u);
  EXPECT_NE(engine.RequestLine().find("r=apple"), std::string::npos) << engine.RequestLine();

  // The rewritten form goes to the local server, which asks the engine.
  EXPECT_EQ(browser.Eval("const f = document.querySelector('form');"
                         "f.querySelector('input[name=q]:not([type=hidden])').value = 'pear';"
                         "f.requestSubmit(); 'sent'"),
            "sent");
  ASSERT_TRUE(browser.WaitForPage("q=pear"));
  EXPECT_EQ(browser.Eval("location.href.startsWith('" + base_ + "') ? 'local' : location.href"),
            "local");
  ASSERT_TRUE(lumora::testing::Eventually([&] { return engine.Requests().size() == 2; }));
  EXPECT_NE(engine.RequestLine(1).find("r=pear"), std::string::npos) << engine.RequestLine(1);
}

TEST_F(BrowserPages, ScriptsOfFetchedPagesDoNotRun) {
  TestEngine engine([](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, kEnginePage);
  });
  for (int attribute : {0, 1}) {  // relayed, rewritten
    SCOPED_TRACE(attribute);
    UseEngine(tree_.web, engine, attribute);
    std::string dom = DumpDom(base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.web) + "&q=apple");
    // The paragraph the script would have changed is as the engine sent it.
    EXPECT_NE(dom.find("<p id=\"r\">Engine result for the query</p>"), std::string::npos) << dom;
  }
}

// A web space with no host has nothing to ask: the default page's form
// searches the local documents.
TEST_F(BrowserPages, WithoutAHostTheFormSearchesLocalDocuments) {
  ASSERT_TRUE(Server().Config().FindService(tree_.web, true));
  std::string profile = lumora::testing::TestRoot() + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  ASSERT_TRUE(browser.Open(base_ + "?req=d")) << ReadFile(profile + "/stderr.txt");
  ASSERT_TRUE(browser.WaitForPage("req=d"));
  EXPECT_EQ(browser.Eval("document.querySelector('form input[name=q]').focus(); 'ok'"), "ok");
  browser.Type("pear");
  browser.Eval("document.querySelector('form input[name=q]').form.requestSubmit(); 'sent'");
  ASSERT_TRUE(browser.WaitForPage("q=pear"));
  std::string page = browser.Eval("document.documentElement.outerHTML");
  EXPECT_NE(page.find("2 matching documents"), std::string::npos) << page;
  EXPECT_EQ(browser.Eval("location.href"),
            base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.local) + "&cs=%E9&q=pear");
}

// A web space with no engine to ask (a fresh bar's first search, or its
// Refine with nothing typed) is answered in the search pages' look: the
// header with the search box, the style, the message; its link and its
// search box search this computer.
TEST_F(BrowserPages, WithoutAnEngineTheAnswerIsASearchPageThatSearchesThisComputer) {
  std::string profile = lumora::testing::TestRoot() + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  const std::string web = base_ + "?pg=q&svc=" + std::to_string(tree_.web) + "&req=s&q=";
  const std::string header_color =
      "getComputedStyle(document.querySelector('header')).backgroundColor";
  const std::string message = "document.querySelector('p.message').textContent";
  const std::string link = "document.querySelector('p.message a')";
  const std::string box = "document.querySelector('header form input[name=q]')";
  for (const char* query : {"pear", ""}) {
    SCOPED_TRACE(query);
    ASSERT_TRUE(browser.Open(web + query + "&refine=")) << ReadFile(profile + "/stderr.txt");
    ASSERT_TRUE(browser.WaitFor(link));
    EXPECT_EQ(browser.Eval(message),
              "No web search engine is configured for this search space. Search this computer "
              "instead.");
    EXPECT_EQ(browser.Eval(header_color), "rgb(29, 63, 110)");
    EXPECT_EQ(browser.Eval(box + ".value"), query);
    EXPECT_EQ(browser.Eval(box + ".form.querySelector('input[name=svc]').value"),
              std::to_string(tree_.all));
    // With nothing to search for, the link opens this computer's search
    // page.
    EXPECT_EQ(browser.Eval(link + ".href"),
              base_ + "?pg=q&svc=" + std::to_string(tree_.all) +
                  (*query ? std::string("&req=s&q=") + query : std::string("&req=d")));
  }
  EXPECT_TRUE(browser.Screenshot((std::filesystem::path(lumora::testing::BinDir()) / ".." /
                                  "artifacts" / "search-no-engine.png")
                                     .string()));

  // The link searches this computer.
  ASSERT_TRUE(browser.Open(web + "pear"));
  ASSERT_TRUE(browser.WaitFor(link));
  browser.Eval(link + ".click(); 'sent'");
  ASSERT_TRUE(browser.WaitForPage("svc=" + std::to_string(tree_.all)));
  EXPECT_NE(browser.Eval("document.body.textContent").find("2 matching documents"),
            std::string::npos)
      << browser.Eval("document.documentElement.outerHTML");

  // So does the search box.
  ASSERT_TRUE(browser.Open(web + "pear"));
  ASSERT_TRUE(browser.WaitFor(box));
  browser.Eval(box + ".value='apple'; " + box + ".form.requestSubmit(); 'sent'");
  ASSERT_TRUE(browser.WaitForPage("q=apple"));
  EXPECT_EQ(browser.Eval("location.href"),
            base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.all) + "&cs=%E9&q=apple");
  EXPECT_NE(browser.Eval("document.body.textContent").find("matching documents"), std::string::npos)
      << browser.Eval("document.documentElement.outerHTML");
}

// A result test's folder of documents under its root, as the file agent
// names them (links resolved).
std::string MakeDocsFolder() {
  const std::string docs = lumora::testing::TestRoot() + "/docs";
  std::filesystem::create_directories(docs);
  return lumora::RealPath(docs);
}

// The server over an index of the file agent's documents at `paths`, all
// under the root folder `docs`, with xdg-open a recording script that
// writes to `opener_log`. Whatever happens, the server stops and PATH is
// as it was when the object goes.
class FileAgentServer {
 public:
  FileAgentServer(const std::string& docs, const std::vector<std::string>& paths,
                  const std::string& opener_log) {
    const std::string root = lumora::testing::TestRoot();
    WriteRecordingScript(root + "/fakebin/xdg-open", opener_log, false);
    setenv("PATH", (root + "/fakebin:" + path_).c_str(), 1);
    InstallSettings(ShippedTemplate(),
                    {{"Port", FreePort()}, {"ExpandQueries", 0}, {"Log", 1}, {"HitHighlight", 1}});
    tree_ = BuildTree();
    std::filesystem::create_symlink(lumora::testing::BinDir() + "/TIV_FILE.so",
                                    AppDir() + "/TIV_FILE.so");
    const std::string key = std::string(kAgentsKey) + "\\File";
    SetRegValue(key.c_str(), "DLL", CString("TIV_FILE.so"));
    SetRegValue(key.c_str(), "Type", 0u);
    SetRegValue(key.c_str(), "Enable", 1u);
    SetRegValue((key + "\\Roots\\r1").c_str(), "Path", CString(docs));
    std::vector<IndexedDoc> indexed;
    for (const std::string& path : paths) {
      IndexedDoc d;
      d.name = HandleName(path + std::string(1, '\0'));
      d.title = std::filesystem::path(path).filename().string();
      d.location = path;
      d.text = "apple";
      d.agent = 0;
      indexed.push_back(d);
    }
    BuildIndex(indexed);
    Server().SetLocalSearchBackend(nullptr, &fields_);
    Server().InstallIndexSearcher();
    AListener::Options options;
    options.timeout_ms = 10000;
    started_ = DispatcherApp().StartServer(options) == 0;
    base_ = "http://127.0.0.1:" + std::to_string(DispatcherApp().Port()) + "/";
  }
  ~FileAgentServer() {
    DispatcherApp().StopServer();
    Server().SetLocalSearchBackend(nullptr, nullptr);
    setenv("PATH", path_.c_str(), 1);
  }
  FileAgentServer(const FileAgentServer&) = delete;
  FileAgentServer& operator=(const FileAgentServer&) = delete;

  bool started() const { return started_; }
  const std::string& base() const { return base_; }
  const Tree& tree() const { return tree_; }

  // The object string of the document at `path`.
  static std::string Oid(const std::string& path) {
    const std::string name = HandleName(path + std::string(1, '\0'));
    CString oid;
    ObjectToObjectString(0, reinterpret_cast<const OBJECT_HANDLE*>(name.data()), oid);
    return oid.str();
  }

 private:
  // The file agent's documents are service 1, agent 0.
  class Fields : public AgentFieldLists {
   public:
    int32_t GetAgentId(unsigned s) const override { return s == 1 ? 0 : -1; }
    bool Available(unsigned) const override { return true; }
    int32_t FieldCode(unsigned, std::string_view name) const override {
      return name == "title" ? 1 : 0;
    }
  };

  std::string path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
  Fields fields_;
  Tree tree_;
  std::string base_;
  bool started_ = false;
};

// Clicks on local results: a file opens through the (recording) xdg-open
// while the page stays; an HTML file is shown with the word marked.
TEST(BrowserResults, OpenLinkLeavesThePageAndViewShowsTheWordMarked) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "needs " << kChromium;
  const std::string root = lumora::testing::TestRoot();
  const std::string log = root + "/opener.log";
  const std::string docs = MakeDocsFolder();
  const std::string text = docs + "/orchard notes.txt";
  const std::string html = docs + "/orchard.htm";
  WriteFile(text, "apple trees");
  WriteFile(html,
            "<html><head><title>Orchard</title></head><body><p>An apple a day</p></body></html>");
  FileAgentServer server(docs, {text, html}, log);
  ASSERT_TRUE(server.started());
  const std::string base = server.base();
  const Tree tree = server.tree();

  {
    std::string profile = root + "/chromium-pipe";
    std::filesystem::create_directories(profile);
    PipeBrowser browser(profile);
    const std::string results = base + "?req=s&pg=q&svc=" + std::to_string(tree.local) + "&q=apple";
    ASSERT_TRUE(browser.Open(results)) << ReadFile(profile + "/stderr.txt");
    ASSERT_TRUE(browser.WaitForPage("q=apple"));
    EXPECT_EQ(browser.Eval("document.querySelectorAll('a[href*=\"launch=app\"]').length + ''"),
              "1");
    // 204: the browser stays on the results page.
    browser.Eval("document.querySelector('a[href*=\"launch=app\"]').click(); 'sent'");
    ASSERT_TRUE(lumora::testing::Eventually([&] { return RecordedCalls(log).size() == 1; }));
    EXPECT_EQ(RecordedCalls(log)[0], std::vector<std::string>{text});
    EXPECT_EQ(browser.Eval("location.href"), results);

    browser.Eval("document.querySelector('a[href*=\"url=file\"]').click(); 'sent'");
    ASSERT_TRUE(browser.WaitForPage("url=file"));
    EXPECT_EQ(browser.Eval("document.querySelector('p em') ? "
                           "document.querySelector('p em').textContent : 'none'"),
              "apple");
    EXPECT_EQ(browser.Eval("document.querySelector('p').textContent"), "An apple a day");
  }
}

// The requests the server refused so far, by its log.
size_t RefusedRequests() {
  const std::string log = ReadFile(DataDir() + "/logs/Dispatcher.log");
  size_t count = 0;
  for (const char* mark :
       {"Request from another site refused", "Request loaded by another site refused",
        "Request that is not a navigation refused", "Request refused: head"})
    for (size_t p = log.find(mark); p != std::string::npos; p = log.find(mark, p + 1)) ++count;
  return count;
}

// True once the server has refused `count` requests in all, within the
// browser's time-out.
::testing::AssertionResult RefusedAtLeast(size_t count) {
  if (lumora::testing::Eventually([&] { return RefusedRequests() >= count; },
                                  std::chrono::seconds(kBrowserTimeoutSeconds)))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << RefusedRequests() << " of " << count << " refused";
}

// Hostile pages in a real browser, each loading our acting links as
// images and by a refresh: another site's page whose links are padded to
// either side of the limit of a request head, and outside pages shown by
// the server itself (a tagged page, `req=o`, and an indexed HTML file
// shown highlighted, `req=r`). Every such request is refused (the test
// waits until the server has refused them all) and nothing is opened. The
// pages the server shows are sandboxed: their images come as another
// site's, and the browser does not follow their refresh at all.
TEST(BrowserResults, HostilePagesOpenNothing) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "needs " << kChromium;
  const std::string root = lumora::testing::TestRoot();
  const std::string log = root + "/opener.log";
  const std::string docs = MakeDocsFolder();
  const std::string text = docs + "/notes.txt";
  const std::string shown = docs + "/shown.htm";
  WriteFile(text, "apple trees");
  const std::string oid = FileAgentServer::Oid(text);

  std::string base;  // the server's, once it runs
  // `images` image links that open or quick-view the document, the i-th
  // padded with pad(i) bytes, and a refresh to one more.
  auto hostile_page = [&](int images, const std::function<size_t(int)>& pad) {
    auto link = [&](int i) {
      return base + "?req=r&launch=" + (i % 2 ? "quick" : "app") + "&oid=" + oid +
             "&n=" + std::to_string(i) + "&pad=" + std::string(pad(i), 'p');
    };
    std::string page = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + link(images) +
                       "\"><title>t</title></head><body><p>apple</p>\n";
    for (int i = 0; i < images; ++i) page += "<img src=\"" + link(i) + "\" alt=\"\">\n";
    return page + "</body></html>\n";
  };

  // The shown file and the tagged page hold 4 plain links; the other
  // site's page 24, padded so that the browser's heads (the address and
  // some 700 bytes of header lines) end from well before the limit to
  // well past it.
  constexpr int kPlain = 4, kPadded = 24;
  std::string tagged, foreign;
  TestEngine engine([&](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, head.find("GET /tagged") == 0 ? tagged : foreign);
  });
  const std::string engine_at = "127.0.0.1:" + std::to_string(engine.port());
  FileAgentServer server(docs, {text, shown}, log);
  ASSERT_TRUE(server.started());
  base = server.base();
  WriteFile(shown, hostile_page(kPlain, [](int) { return 0; }));
  tagged = hostile_page(kPlain, [](int) { return 0; });
  foreign = hostile_page(kPadded, [](int i) { return 6800 + 60 * i; });

  std::string profile = root + "/chromium-pipe";
  std::filesystem::create_directories(profile);
  PipeBrowser browser(profile);
  size_t refused = 0;
  struct Case {
    const char* what;
    std::string url;
    size_t requests;  // acting requests the page makes
    bool sandboxed;
  } cases[] = {
      {"tagged page", base + "?req=o&url=http%3A%2F%2F" + engine_at + "%2Ftagged.htm", kPlain,
       true},
      {"shown file",
       base + "?req=r&svc=" + std::to_string(server.tree().local) +
           "&pg=q&q=apple&url=file%3A%2F%2F" + docs + "%2Fshown.htm",
       kPlain, true},
      {"another site's page", "http://localhost:" + std::to_string(engine.port()) + "/page.htm",
       kPadded + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(browser.Open(c.url)) << ReadFile(profile + "/stderr.txt");
    refused += c.requests;
    EXPECT_TRUE(RefusedAtLeast(refused));
    if (c.sandboxed) {
      EXPECT_TRUE(browser.WaitFor("document.querySelector('p').textContent === 'apple'"));
      EXPECT_EQ(browser.Eval("location.href"), c.url);
    }
    EXPECT_TRUE(RecordedCalls(log).empty());
  }
  EXPECT_FALSE(std::filesystem::exists(log));
}

// An engine's pages as the server relays them, in a real browser: results
// relayed as they come and rewritten, and the engine's default page. Each
// carries a refresh and a form (clicked as a person would) to open an
// indexed document in its application: the refresh is not followed, the
// form's request is refused as another site's, and the recording opener is
// never called. The page's own search form still searches through the
// server, which asks the engine.
TEST(BrowserResults, EnginePagesOpenNothingButStillSearch) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "needs " << kChromium;
  const std::string root = lumora::testing::TestRoot();
  const std::string log = root + "/opener.log";
  const std::string docs = MakeDocsFolder();
  const std::string text = docs + "/a.txt";
  WriteFile(text, "apple trees");
  const std::string oid = FileAgentServer::Oid(text);

  std::mutex mu;
  std::string engine_page;  // guarded by mu
  TestEngine engine([&](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    std::lock_guard<std::mutex> lock(mu);
    TestEngine::SendPage(c, engine_page);
  });
  FileAgentServer server(docs, {text}, log);
  ASSERT_TRUE(server.started());
  const std::string base = server.base();
  const std::string web = std::to_string(server.tree().web);
  Server().Config().WithTree([&](AFolderTree& tree) {
    return dynamic_cast<ASearchService*>(tree.FindIndex(server.tree().web))->DefaultPage() =
               CString("127.0.0.1:" + std::to_string(engine.port()) + "/default.htm");
  });

  // The engine's page: a refresh and a form that would open the document,
  // and a search form, to the server with its fields or (`rewritten`) to
  // the engine, which the server points at itself.
  auto page = [&](bool rewritten) {
    const std::string open = base + "?req=r&launch=app&oid=" + oid;
    std::string search = rewritten
                             ? "<FORM action=\"http://engine.invalid/cgi-bin/query\" method=get>"
                             : "<FORM action=\"" + base +
                                   "\" method=get><input type=hidden name=req value=s>"
                                   "<input type=hidden name=pg value=q>"
                                   "<input type=hidden name=svc value=" +
                                   web + ">";
    return "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + open +
           "\"><title>t</title></head><body>\n<p id=\"r\">Engine result</p>\n" + search +
           "<input id=\"words\" name=\"q\"><input type=submit id=\"search\" value=Search></FORM>\n"
           "<form action=\"" +
           base +
           "\" method=get><input type=hidden name=req value=r>"
           "<input type=hidden name=launch value=app><input type=hidden name=oid value=\"" +
           oid + "\"><input type=submit id=\"open\" value=Open></form>\n</body></html>\n";
  };
  struct Case {
    const char* what;
    int attribute;
    std::string url;
  } cases[] = {
      {"relayed results", 0, base + "?req=s&pg=q&svc=" + web + "&q=apple"},
      {"rewritten results", 1, base + "?req=s&pg=q&svc=" + web + "&q=apple"},
      {"default page", 1, base + "?req=d&svc=" + web},
  };
  std::string profile = root + "/chromium-pipe";
  PipeBrowser browser(profile);
  size_t refused = RefusedRequests();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard<std::mutex> lock(mu);
      engine_page = page(c.attribute == 1 && c.url.find("req=s") != std::string::npos);
    }
    UseEngine(server.tree().web, engine, c.attribute);
    ASSERT_TRUE(browser.Open(c.url)) << ReadFile(profile + "/stderr.txt");
    ASSERT_TRUE(browser.WaitFor("document.getElementById('open') !== null"));
    EXPECT_EQ(browser.Eval("location.href"), c.url);

    ASSERT_TRUE(browser.MouseClick("#open", false));
    ++refused;
    EXPECT_TRUE(RefusedAtLeast(refused));
    EXPECT_TRUE(browser.WaitForPage("launch=app"));

    // Back on the engine's page, a person searches with its form.
    const size_t asked = engine.Requests().size();
    ASSERT_TRUE(browser.Open(c.url));
    ASSERT_TRUE(browser.WaitFor("document.getElementById('words') !== null"));
    EXPECT_EQ(browser.Eval("document.getElementById('words').value = 'pear'; 'ok'"), "ok");
    ASSERT_TRUE(browser.MouseClick("#search", false));
    EXPECT_TRUE(browser.WaitForPage("q=pear"));
    EXPECT_TRUE(browser.WaitFor("document.getElementById('r') !== null"));
    EXPECT_TRUE(browser.Eval("location.href").rfind(base + "?", 0) == 0)
        << browser.Eval("location.href");
    ASSERT_TRUE(lumora::testing::Eventually([&] {
      const auto heads = engine.Requests();
      for (size_t i = asked; i < heads.size(); ++i)
        if (heads[i].find("r=pear") != std::string::npos) return true;
      return false;
    }));
    EXPECT_EQ(RefusedRequests(), refused);
  }
  EXPECT_FALSE(std::filesystem::exists(log)) << ReadFile(log);
}

// The result links that the server writes into a rewritten engine page are
// signed: clicked in the sandboxed page, a link shows its page with the
// words marked, in the same window or (the web results' setting) in a
// window of its own, while the page's refresh to open a document is still
// not followed. Links to the server made by anyone else, without a
// signature or with the signature of another address, are refused,
// whether in the engine's page or in another site's, and the engine is
// never asked for their page.
TEST(BrowserResults, SignedResultLinksOfEnginePagesShowTheirPageAndForgedOnesNothing) {
  ASSERT_TRUE(std::filesystem::exists(kChromium)) << "needs " << kChromium;
  const std::string root = lumora::testing::TestRoot();
  const std::string log = root + "/opener.log";
  const std::string docs = MakeDocsFolder();
  const std::string text = docs + "/a.txt";
  WriteFile(text, "apple trees");

  std::string results, foreign;  // set before the engine is first asked
  TestEngine engine([&](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    if (head.rfind("GET /cgi-bin/query", 0) == 0) {
      TestEngine::SendPage(c, results);
    } else if (head.rfind("GET /foreign.htm", 0) == 0) {
      TestEngine::SendPage(c, foreign);
    } else {
      TestEngine::SendPage(c,
                           "<html><head><title>r</title></head><body><p>An apple a day</p>"
                           "</body></html>");
    }
  });
  FileAgentServer server(docs, {text}, log);
  ASSERT_TRUE(server.started());
  const std::string base = server.base();
  const std::string web = std::to_string(server.tree().web);
  const std::string at = "127.0.0.1:" + std::to_string(engine.port());
  const std::string at_encoded = "127.0.0.1%3A" + std::to_string(engine.port());
  // Links to the server as a page could make them, to the engine's
  // /secret.htm: without a signature and with that of another address.
  const std::string forged = base + "?req=r&amp;svc=" + web +
                             "&amp;pg=q&amp;q=apple&amp;url=" + "http%3A%2F%2F" + at_encoded +
                             "%2Fsecret.htm";
  const std::string forged_links =
      "<a id=\"unsigned\" href=\"" + forged + "\">unsigned</a>\n<a id=\"other\" href=\"" + forged +
      "&amp;sig=" + Server().LinkKey().Sign("http://" + at + "/same.htm") + "\">other</a>\n";
  results = "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + base +
            "?req=r&amp;launch=app&amp;oid=" + FileAgentServer::Oid(text) +
            "\"><title>t</title></head><body>\n"
            "<!-- TIV 1 --><a href=\"http://" +
            at + "/same.htm\"><!-- TIV end --><span id=\"same\">same</span></a>\n" +
            "<!-- TIV 2 --><a href=\"http://" + at +
            "/new.htm\"><!-- TIV end --><span id=\"new\">new</span></a>\n" + forged_links +
            "</body></html>\n";
  foreign = "<html><body>\n" + forged_links + "</body></html>\n";
  UseEngine(server.tree().web, engine, 1);

  auto asked = [&](const std::string& path) {
    for (const std::string& head : engine.Requests())
      if (head.rfind("GET " + path + " ", 0) == 0) return true;
    return false;
  };
  const std::string search = base + "?req=s&pg=q&svc=" + web + "&q=apple";
  std::string profile = root + "/chromium-pipe";
  PipeBrowser browser(profile);
  size_t refused = RefusedRequests();

  // The same window: the page with the word marked.
  ASSERT_TRUE(browser.Open(search)) << ReadFile(profile + "/stderr.txt");
  ASSERT_TRUE(browser.WaitFor("document.getElementById('same') !== null"));
  ASSERT_TRUE(browser.MouseClick("#same", false));
  ASSERT_TRUE(browser.WaitFor("document.querySelector('p em') !== null"))
      << browser.Eval("location.href") << "\n"
      << ReadFile(DataDir() + "/logs/Dispatcher.log");
  EXPECT_EQ(browser.Eval("document.querySelector('p em').textContent"), "apple");
  EXPECT_EQ(browser.Eval("document.querySelector('p').textContent"), "An apple a day");

  // A window of its own, which the server answers; the page stays.
  ASSERT_TRUE(browser.Open(search));
  ASSERT_TRUE(browser.WaitFor("document.getElementById('new') !== null"));
  ASSERT_TRUE(browser.MouseClick("#new", false));
  EXPECT_TRUE(lumora::testing::Eventually([&] { return asked("/new.htm"); },
                                          std::chrono::seconds(kBrowserTimeoutSeconds)));
  EXPECT_EQ(browser.Eval("location.href"), search);
  EXPECT_EQ(RefusedRequests(), refused);

  struct Case {
    const char* what;
    std::string page;
    const char* link;
  } cases[] = {
      {"engine page, unsigned", search, "#unsigned"},
      {"engine page, another address's signature", search, "#other"},
      {"another site, unsigned",
       "http://localhost:" + std::to_string(engine.port()) + "/foreign.htm", "#unsigned"},
      {"another site, another address's signature",
       "http://localhost:" + std::to_string(engine.port()) + "/foreign.htm", "#other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(browser.Open(c.page));
    ASSERT_TRUE(browser.WaitFor(std::string("document.querySelector('") + c.link + "') !== null"));
    ASSERT_TRUE(browser.MouseClick(c.link, false));
    ++refused;
    EXPECT_TRUE(RefusedAtLeast(refused));
    EXPECT_TRUE(browser.WaitForPage("secret.htm"));
  }
  EXPECT_EQ(RefusedRequests(), refused);
  EXPECT_FALSE(asked("/secret.htm"));
  EXPECT_FALSE(std::filesystem::exists(log)) << ReadFile(log);
}

}  // namespace
