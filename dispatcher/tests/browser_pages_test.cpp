// The server's pages in a real browser: headless Chromium loads the default
// page and the result page of the search form, against the in-process
// server searching an index built in the test. The screenshot of the default page is
// kept in <build>/artifacts/search-page.png for a person to look at.
#include <gtest/gtest.h>

// The browser's output goes to a file, which the platform layer's process
// start does not offer.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/kem_searcher.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/index_fixture.h"

extern char** environ;

namespace {

using namespace dispatcher_test;

constexpr char kChromium[] = "/usr/bin/chromium";
constexpr int kBrowserTimeoutSeconds = 90;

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
    SetLocalSearchBackend(nullptr, &fields_);
    InstallIndexSearcher();
    AListener::Options options;
    options.timeout_ms = 10000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    base_ = "http://127.0.0.1:" + std::to_string(DispatcherApp().Port()) + "/";
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    SetLocalSearchBackend(nullptr, nullptr);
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
  for (std::sregex_iterator it(form.begin(), form.end(), hidden), end; it != end; ++it)
    url += (*it)[1].str() + "=" + (*it)[2].str() + "&";
  ASSERT_NE(form.find("name=\"q\""), std::string::npos);
  url += "q=apple+%3Cpie%3E";
  ASSERT_EQ(url, base_ + "?req=s&pg=q&svc=" + std::to_string(tree_.local) + "&q=apple+%3Cpie%3E");

  std::string dom = DumpDom(url);
  EXPECT_NE(dom.find("3 matching documents"), std::string::npos) << dom;
  for (const char* title : {">Doc 0</a>", ">Doc 1</a>", ">Doc 2</a>"}) {
    SCOPED_TRACE(title);
    EXPECT_NE(dom.find(title), std::string::npos);
  }
  // The query text reaches the page only escaped.
  EXPECT_EQ(dom.find("<pie>"), std::string::npos);
}

}  // namespace
