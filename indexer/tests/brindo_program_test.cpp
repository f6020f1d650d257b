// The real indexer program on a folder of documents: --setup, the tree
// builder, --crawl, then --serve answering a search over HTTP; SIGTERM ends
// it cleanly. And crawls killed with SIGKILL at seeded points of their
// progress: the index stays sound, keeps what was committed, and the next
// crawl completes it.
// And the file agent's settings, made on its page as a person makes them,
// deciding what the next crawl finds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "agents/file/COptionsDlg.h"
#include "agents/file/CPropPage.h"
#include "agents/file/agent_registry.h"
#include "agents/mime/tests/whole_mail.h"
#include "applib/AFolderTree.h"
#include "applib/AProcessControl.h"
#include "common/reg_helpers.h"
#include "converters/quill/QuillBlock.h"
#include "dispatcher/settings_key.h"
#include "index/core/idxcheck.h"
#include "index/idx_api.h"
#include "indexer/brindo_app.h"
#include "indexer/brindo_dlg.h"
#include "indexer/indexer_settings.h"
#include "indexer/tests/scoped_env.h"
#include "indexer/tests/served_ports.h"
#include "platform/controls/dialog.h"
#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/net/tcp.h"
#include "platform/shell/show_copy.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"
#include "platform/view/view_server.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

extern char** environ;

namespace brindo {
namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::Program;
using lumora::testing::RunToEnd;

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Matches of a word in the index, through the index library.
int32_t Matches(const std::string& folder, const std::string& word) {
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  const IDXSTATUS rc =
      IdxStartSearch(folder.c_str(), word.c_str(), "", &matches, &results, &terms, &search);
  if (rc != IDX_OK) {
    ADD_FAILURE() << "search for " << word << ": status 0x" << std::hex << rc;
    return -1;
  }
  IdxEndSearch(search);
  return matches;
}

// The indexers of this test's root. A process an indexer is starting (its
// converter, between spawn and exec) shows the indexer's name for a moment,
// longer on a busy machine; it is not an indexer.
std::vector<pid_t> Indexers() {
  const std::vector<pid_t> named = lumora::FindProcessesByName("TIV_BRINDO");
  const lumora::ProcessTable table;
  std::vector<pid_t> indexers;
  for (pid_t pid : named) {
    const std::optional<pid_t> parent = table.ParentOf(pid);
    if (!parent || std::find(named.begin(), named.end(), *parent) == named.end()) {
      indexers.push_back(pid);
    }
  }
  return indexers;
}

// How many of the documents numbered 0..n-1 hold `word` (each document
// holds its number as a word): document by document, so that the answer
// does not rest on one large match count.
int Present(const std::string& folder, const std::string& word, int n) {
  int present = 0;
  for (int i = 0; i < n; ++i) {
    present += Matches(folder, word + "&" + std::to_string(i)) == 1 ? 1 : 0;
  }
  return present;
}

// `TIV_BRINDO --serve` with its search server up; searches go through the
// search space that the start page's form carries, as a user's browser
// sends it. Destroying it ends the program with SIGTERM, which must end it
// cleanly.
class Server {
 public:
  Server() : child_({"TIV_BRINDO", "--serve"}, lumora::testing::TestRoot() + "/serve.txt") {
    if (!child_.started()) return;
    const std::regex line("Search at http://127\\.0\\.0\\.1:([0-9]+)/\\?req=d\n");
    Eventually([&] {
      std::smatch m;
      const std::string out = child_.Output();
      if (std::regex_search(out, m, line)) port_ = static_cast<uint16_t>(std::stoi(m[1]));
      return port_ != 0;
    });
    if (port_ == 0) return;
    const std::string start = lumora::testing::HttpGet(port_, "/?req=d");
    std::smatch svc;
    if (std::regex_search(start, svc, std::regex("name=\"svc\" value=\"([0-9]+)\""))) {
      svc_ = svc[1].str();
    }
  }
  ~Server() {
    if (!child_.started()) return;
    child_.Signal(SIGTERM);
    EXPECT_EQ(child_.Wait(60000), 0) << child_.Output();
  }

  // Up, and its start page's form carries a search space.
  bool ready() const { return port_ != 0 && !svc_.empty(); }
  uint16_t port() const { return port_; }
  pid_t pid() const { return child_.pid(); }
  std::string Output() const { return child_.Output(); }
  std::string Get(const std::string& target) const {
    return lumora::testing::HttpGet(port_, target);
  }
  // The results page of a search for `query`.
  std::string Search(const std::string& query) const { return SearchIn(svc_, query); }
  // The same in the search space `svc`.
  std::string SearchIn(const std::string& svc, const std::string& query) const {
    return lumora::testing::HttpGet(port_, "/?req=s&pg=q&svc=" + svc + "&q=" + query);
  }

 private:
  Program child_;
  uint16_t port_ = 0;
  std::string svc_;
};

// The names among `names` that a results page lists, each as a whole name
// ("letter.doc" is not found in "letter.docx").
std::set<std::string> Listed(const std::string& page, const std::vector<std::string>& names) {
  std::set<std::string> found;
  for (const std::string& name : names) {
    for (size_t at = page.find(name); at != std::string::npos; at = page.find(name, at + 1)) {
      const size_t end = at + name.size();
      if (end == page.size() ||
          !(isalnum(static_cast<unsigned char>(page[end])) || page[end] == '.')) {
        found.insert(name);
        break;
      }
    }
  }
  return found;
}

class BrindoProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs_ = lumora::testing::TestRoot() + "/docs";
    fs::create_directories(docs_);
    docs_ = lumora::RealPath(docs_);
  }

  // --setup on the documents, then the install folder as the test's own (the
  // page template, the agent library), the dispatcher on a free port and
  // quitting without touching other programs; then the search tree.
  void SetUpProgram(const std::vector<std::string>& mail_args = {}) {
    std::vector<std::string> setup = {"TIV_BRINDO", "--setup"};
    setup.insert(setup.end(), mail_args.begin(), mail_args.end());
    setup.push_back(docs_);
    ASSERT_EQ(RunToEnd(setup), 0);
    const std::string app = lumora::testing::TestRoot() + "/app";
    fs::create_directories(app);
    fs::copy_file(BRINDO_TEMPLATE, app + "/Template.htm", fs::copy_options::overwrite_existing);
    fs::create_symlink(lumora::testing::BinDir() + "/TIV_FILE.so", app + "/TIV_FILE.so");
    fs::create_symlink(lumora::testing::BinDir() + "/TIV_MHMAIL.so", app + "/TIV_MHMAIL.so");
    fs::create_symlink(lumora::testing::BinDir() + "/TIV_MAPI.so", app + "/TIV_MAPI.so");
    SetRegValue(kProductRoot, "AppPath", CString(app));
    SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 0u);
    SetRegValue("SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher",
                "Port", static_cast<uint32_t>(20000 + (getpid() % 20000)));
    SetRegValue("SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Dispatcher",
                "Log", 1u);
    ASSERT_EQ(RunToEnd({"ScopeTree"}), 0);
  }

  std::string IndexDir() { return indexer::GetIndexDirectory(); }

  std::string docs_;
};

TEST_F(BrindoProgramTest, CrawlsThenServesASearchThatFindsExactlyTheFilesWithTheWord) {
  std::set<std::string> with_word;
  for (int i = 0; i < 36; ++i) {
    const bool has = i % 4 == 1;
    const std::string ext = i % 3 == 0 ? ".htm" : ".txt";
    const std::string name = "doc" + std::to_string(i) + ext;
    std::string body = "plain words number " + std::to_string(i) + (has ? " quetzalric " : " ");
    if (ext == ".htm") body = "<html><body><p>" + body + "</p></body></html>";
    WriteFile(docs_ + "/" + (i % 2 ? "sub/" : "") + name, body + "\n");
    if (has) with_word.insert(name);
  }
  // Hidden: never indexed.
  WriteFile(docs_ + "/.skipped.txt", "quetzalric\n");
  SetUpProgram();

  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 36 documents"), std::string::npos) << crawl_output;
  std::string report;
  EXPECT_EQ(lumora::idx::qe4_check(IndexDir(), &report), 0) << report;

  {
    Server server;
    ASSERT_TRUE(server.ready()) << server.Output();
    const std::string page = server.Search("quetzalric");
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    std::set<std::string> found;
    const std::regex doc_name("doc[0-9]+\\.(txt|htm)");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), doc_name);
         it != std::sregex_iterator(); ++it) {
      found.insert(it->str());
    }
    EXPECT_EQ(found, with_word) << page
                                << lumora::testing::ReadWholeFile(lumora::DefaultDataDir() +
                                                                  "/logs/Dispatcher.log");
    EXPECT_EQ(page.find("skipped.txt"), std::string::npos);
  }
  EXPECT_EQ(lumora::idx::qe4_check(IndexDir(), &report), 0) << report;
}

// A PDF among the documents: --setup installs the PDF plug-in privately,
// the crawl's file agent enables PDF and indexes the PDF's text, and a
// search through the HTTP server for a word of its second page lists it.
TEST_F(BrindoProgramTest, PdfIsFoundByAWordOfItsSecondPage) {
  fs::copy_file(PDF_FIXTURE, docs_ + "/harbour.pdf");
  WriteFile(docs_ + "/other.txt", "plain words without the word\n");
  SetUpProgram();
  const std::string custom = lumora::DefaultDataDir() + "/lmbin/Custom";
  EXPECT_EQ(fs::status(custom).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(custom + "/TIV_PDF.so").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(lumora::testing::ReadWholeFile(custom + "/TIV_PDF.so"),
            lumora::testing::ReadWholeFile(lumora::testing::BinDir() + "/TIV_PDF.so"));

  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  uint32_t pdf_enabled = 0;
  EXPECT_TRUE(GetRegValue((std::string(kAgentsKey) + "\\File\\IndexedExtensions").c_str(), "PDF",
                          &pdf_enabled));
  EXPECT_EQ(pdf_enabled, 1u);
  EXPECT_EQ(Matches(IndexDir(), "marlinspike"), 1) << crawl_output;

  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::string page = server.Search("marlinspike");
  ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
  EXPECT_EQ(Listed(page, {"harbour.pdf", "other.txt"}), std::set<std::string>{"harbour.pdf"})
      << page;
}

// Every file that is not hidden is indexed, whatever its extension: text by
// its words (a file without extension, C source, a gzip file's contents),
// a binary file by its name only.
TEST_F(BrindoProgramTest, EveryFileIsFoundByNameAndTextFilesByTheirWords) {
  using namespace std::string_literals;
  WriteFile(docs_ + "/ROADREADME", "Read me first: fennimore\nroadcommon\nlast line\n");
  WriteFile(docs_ + "/roadmain.c",
            "/* glaxtron */\nint main(void) { return 0; } /* roadcommon */\n");
  // "Packed notes: hobbleknot\nroadcommon\n", gzip-compressed.
  WriteFile(docs_ + "/roadnotes.txt.gz",
            "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\x0B\x48\x4C\xCE\x4E\x4D\x51\xC8\xCB\x2F"
            "\x49\x2D\xB6\x52\xC8\xC8\x4F\x4A\xCA\x49\xCD\x06\xF2\xB8\x8A\xF2\x13\x53\x92\xF3"
            "\x73\x73\xF3\xF3\xB8\x00\x81\x60\x53\x55\x24\x00\x00\x00"s);
  // A picture whose bytes hold the common word in a text chunk: binary, so
  // not read for words.
  WriteFile(docs_ + "/roadpicture.png",
            "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xDE"
            "\0\0\0\x15tEXtComment\0roadcommon \0\0\0\0\0\0\0\0IEND\xAE\x42\x60\x82"s);
  WriteFile(docs_ + "/roadplain.txt", "ivorquent roadcommon\n");
  WriteFile(docs_ + "/.roadhidden.txt", "fennimore glaxtron hobbleknot ivorquent roadcommon\n");
  SetUpProgram();

  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 5 documents"), std::string::npos) << crawl_output;

  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::vector<std::string> names = {"ROADREADME",    "roadmain.c",      "roadnotes.txt.gz",
                                          "roadplain.txt", "roadpicture.png", "roadhidden.txt"};
  static const struct {
    const char* word;
    std::set<std::string> found;
  } kSearches[] = {
      {"fennimore", {"ROADREADME"}},
      {"glaxtron", {"roadmain.c"}},
      {"hobbleknot", {"roadnotes.txt.gz"}},
      {"ivorquent", {"roadplain.txt"}},
      {"roadcommon", {"ROADREADME", "roadmain.c", "roadnotes.txt.gz", "roadplain.txt"}},
      {"roadpicture", {"roadpicture.png"}},
  };
  for (const auto& search : kSearches) {
    SCOPED_TRACE(search.word);
    const std::string page = server.Search(search.word);
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_EQ(Listed(page, names), search.found) << page;
    // The summary keeps the words of separate lines apart.
    if (search.found.count("ROADREADME") != 0) {
      EXPECT_NE(page.find("Read me first: fennimore roadcommon last line"), std::string::npos)
          << page;
    }
  }
}

// Office documents through the real programs: the converter extracts the
// words of Word, Excel and PowerPoint files and OpenDocument, and a search
// over HTTP lists exactly the files that hold a word.
TEST_F(BrindoProgramTest, OfficeDocumentsAreFoundByTheirWords) {
  const fs::path fixtures =
      fs::path(BRINDO_TEMPLATE).parent_path().parent_path() / "converters/quill/tests/fixtures";
  const std::vector<std::string> files = {"letter.doc", "letter.docx", "letter.odt",
                                          "ledger.xls", "ledger.xlsx", "ledger.ods",
                                          "slides.ppt", "slides.pptx", "slides.odp"};
  for (const std::string& name : files) fs::copy_file(fixtures / name, fs::path(docs_) / name);
  SetUpProgram();
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 9 documents"), std::string::npos) << crawl_output;

  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  static const struct {
    const char* word;
    std::set<std::string> files;
  } kSearches[] = {
      {"quenby", {"letter.doc", "letter.docx", "letter.odt"}},
      {"zanzibarite", {"ledger.xls", "ledger.xlsx", "ledger.ods"}},
      {"lantern", {"slides.ppt", "slides.pptx", "slides.odp"}},
  };
  for (const auto& search : kSearches) {
    SCOPED_TRACE(search.word);
    const std::string page = server.Search(search.word);
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_EQ(Listed(page, files), search.files) << page;
  }
}

// Copies handed to other programs (a message to the mail program) go once
// five minutes old when the indexer starts or ends, so that none outlives
// a stop and a start; a newer one stays for its viewer.
TEST_F(BrindoProgramTest, ShowingsPastTheirAgeGoWhenTheIndexerRuns) {
  SetUpProgram();
  const std::string base = lumora::ShowingsFolder();
  const auto made = [&](const std::string& name, std::chrono::minutes age) {
    const std::string folder = base + "/" + name;
    EXPECT_TRUE(lumora::MakeDirs(folder));
    WriteFile(folder + "/message.eml", "Subject: shown\n");
    const auto then = fs::file_time_type::clock::now() - age;
    fs::last_write_time(folder + "/message.eml", then);
    fs::last_write_time(folder, then);
    return folder;
  };
  std::string old_one = made("show-old", std::chrono::minutes(6));
  const std::string new_one = made("show-new", std::chrono::minutes(2));
  {
    // Gone as the indexer starts: while it still runs.
    Server server;
    ASSERT_TRUE(server.ready()) << server.Output();
    EXPECT_FALSE(fs::exists(old_one));
    EXPECT_TRUE(fs::exists(new_one + "/message.eml"));
  }
  old_one = made("show-old", std::chrono::minutes(6));
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  EXPECT_FALSE(fs::exists(old_one));
  EXPECT_TRUE(fs::exists(new_one + "/message.eml"));
}

TEST_F(BrindoProgramTest, SecondInstanceEndsAtOnce) {
  SetUpProgram();
  Program first({"TIV_BRINDO"}, lumora::testing::TestRoot() + "/first.txt");
  ASSERT_TRUE(first.started());
  // The first holds the mutex before its window is published.
  ASSERT_TRUE(Eventually([] { return FindWindow(nullptr, kAppName) != 0; })) << first.Output();
  std::string out;
  Program second({"TIV_BRINDO"}, lumora::testing::TestRoot() + "/second.txt");
  EXPECT_EQ(second.Wait(30000), 1) << second.Output();
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(60000), 0) << first.Output();
}

// Ctrl-C to the indexer ends the bar, as quitting does: a stand-in window
// of the bar's title in this process is sent the bar's quit, at which it
// goes, and the indexer then ends cleanly. An indexer that forgets the bar
// ends without it, which fails here at once.
TEST_F(BrindoProgramTest, CtrlCSendsTheBarItsQuit) {
  SetUpProgram();
  // This root's other programs alone are ended; no bar of the build starts.
  SetRegValue(indexer::IndexerKey().c_str(), "EndOtherPrograms", 1u);
  SetRegValue("SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Zentabar",
              "cStartZentaBar", 0u);
  int bar_quits = 0;
  const HWND bar = lumora::CreateWindowWithHandler(
      "#32770", AProcessControl::kHubTitle, 0, 0, 0,
      [&bar_quits](HWND window, UINT message, WPARAM, LPARAM) -> LRESULT {
        if (message != AProcessControl::kZentaHubQuit) return 0;
        ++bar_quits;
        DestroyWindow(window);
        return 0;
      });
  ASSERT_TRUE(lumora::PublishWindow(bar));
  Program indexer({"TIV_BRINDO"}, lumora::testing::TestRoot() + "/indexer.txt");
  ASSERT_TRUE(indexer.started());
  ASSERT_TRUE(
      Eventually([&] { return FindWindow(nullptr, kAppName) != 0 || indexer.Wait(0) >= 0; }));
  ASSERT_LT(indexer.Wait(0), 0) << indexer.Output();
  indexer.Signal(SIGINT);
  // The indexer's sends to the bar's window are answered while it ends.
  EXPECT_TRUE(Eventually([&] {
    lumora::RunSentMessages(10);
    return indexer.Wait(0) >= 0;
  })) << indexer.Output();
  EXPECT_EQ(indexer.Wait(0), 0) << indexer.Output();
  EXPECT_EQ(bar_quits, 1);
  if (IsWindow(bar)) DestroyWindow(bar);
}

// The start-up program hands on its own command line: switches the indexer
// does not know still start the resident indexer.
// What a function of the scripts' shared file prints, with its status.
std::string ScriptFunction(const std::string& call, int* status) {
  const std::string line =
      std::string("bash -c 'source \"$0\" >/dev/null && ") + call + "' " + SCRIPTS_COMMON;
  FILE* out = popen(line.c_str(), "r");
  std::string text;
  if (out == nullptr) return text;
  char buffer[256];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, out)) > 0;) text.append(buffer, n);
  const int rc = pclose(out);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return text;
}

// A second start of the scripts finds the running product by its program's
// path (also once an update has replaced the file) and the search address
// of the resident indexer, so that it can say so and change nothing.
TEST_F(BrindoProgramTest, ScriptsFindTheRunningProductAndItsSearchAddress) {
  SetUpProgram();
  int status = -1;
  {
    Server server;
    ASSERT_TRUE(server.ready()) << server.Output();
    EXPECT_EQ(ScriptFunction("lumora_search_address " + std::to_string(server.pid()), &status),
              "http://127.0.0.1:" + std::to_string(server.port()) + "/?req=d\n");
    EXPECT_EQ(status, 0);
  }
  const std::string program = lumora::testing::TestRoot() + "/app/TIV_BRINDO";
  fs::copy_file("/bin/sleep", program);
  std::optional<lumora::Process> running = lumora::Process::Start({program, "600"});
  ASSERT_TRUE(running.has_value());
  const std::string pid = std::to_string(running->pid()) + "\n";
  ASSERT_TRUE(
      Eventually([&] { return ScriptFunction("lumora_running " + program, &status) == pid; }));
  // An update replaces the program's file under it.
  fs::remove(program);
  fs::copy_file("/bin/sleep", program);
  EXPECT_EQ(ScriptFunction("lumora_running " + program, &status), pid);
  // Not a server: no search address.
  EXPECT_EQ(ScriptFunction("lumora_search_address " + std::to_string(running->pid()), &status), "");
  EXPECT_EQ(status, 1);
  kill(running->pid(), SIGKILL);
  running->Wait(60000);
  EXPECT_EQ(ScriptFunction("lumora_running " + program, &status), "");
  EXPECT_EQ(status, 1);
}

// The scripts serve through a keeper: a crawl that crashes in the resident
// indexer (an update asked for from Index Management) takes its servers
// along, and the keeper starts the indexer again, so searches are answered
// again; the next crawl passes over what the crash was on and adds the rest.
TEST_F(BrindoProgramTest, ACrawlCrashingInTheResidentIndexerLeavesTheSearchServed) {
  WriteFile(docs_ + "/a.txt", "alphaword\n");
  SetUpProgram();
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  WriteFile(docs_ + "/poison.txt", "poisonword\n");
  WriteFile(docs_ + "/b.txt", "betaword\n");
  brindo::testing::ScopedEnv fault("LUMORA_CRAWL_ABORT_ON", "poison.txt");
  const std::string out = lumora::testing::TestRoot() + "/keeper.txt";
  std::optional<lumora::Process> keeper = lumora::Process::Start(
      {"/bin/bash", "-c", "source \"$0\" >/dev/null && lumora_serve \"$1\" log >\"$2\" 2>&1",
       SCRIPTS_COMMON, lumora::testing::BinDir() + "/TIV_BRINDO", out});
  ASSERT_TRUE(keeper.has_value());
  // A step that fails leaves neither the keeper nor an indexer running.
  lumora::testing::ProcessGuard leftovers(*keeper, {"TIV_BRINDO"});
  // The ports of the n-th start of the indexer, once it serves.
  const std::regex line("Search at http://127\\.0\\.0\\.1:([0-9]+)/\\?req=d\n");
  auto served = [&](size_t n) {
    const std::string text = lumora::testing::ReadWholeFile(out);
    size_t seen = 0;
    for (auto m = std::sregex_iterator(text.begin(), text.end(), line); m != std::sregex_iterator();
         ++m) {
      if (++seen == n) return static_cast<uint16_t>(std::stoi((*m)[1]));
    }
    return uint16_t{0};
  };
  auto update = [] {
    // The window of an indexer that has died may still be listed a moment.
    return Eventually([] {
      HWND window = FindWindow(nullptr, kAppName);
      return window != 0 && PostMessage(window, kBrindoPassiveIndex, 0, 0);
    });
  };
  // Each wait also ends at what shows that its step failed: the keeper
  // ended, or the crawl done without its crash.
  auto keeper_ended = [&] { return !keeper->Running(); };
  ASSERT_TRUE(Eventually([&] { return served(1) != 0 || keeper_ended(); }));
  ASSERT_NE(served(1), 0) << lumora::testing::ReadWholeFile(out);
  const std::vector<pid_t> first = Indexers();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_TRUE(update());
  auto first_gone = [&] {
    const std::vector<pid_t> now = Indexers();
    return std::find(now.begin(), now.end(), first[0]) == now.end();
  };
  ASSERT_TRUE(Eventually(
      [&] { return first_gone() || keeper_ended() || Matches(IndexDir(), "poisonword") != 0; }));
  ASSERT_TRUE(first_gone()) << "the crawl did not crash the indexer\n"
                            << lumora::testing::ReadWholeFile(out);
  const auto crashed = std::chrono::steady_clock::now();
  ASSERT_TRUE(Eventually([&] { return served(2) != 0 || keeper_ended(); }));
  ASSERT_NE(served(2), 0) << lumora::testing::ReadWholeFile(out);
  // A figure for the record; a loaded machine decides it, so it is no check.
  std::printf("Searches answered again %lld ms after the crash\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - crashed)
                                         .count()));
  const std::string text = lumora::testing::ReadWholeFile(out);
  EXPECT_NE(text.find("The indexer ended on a fault (exit 134); starting it again"),
            std::string::npos)
      << text;
  const std::vector<pid_t> second = Indexers();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]);
  EXPECT_NE(lumora::testing::HttpGet(served(2), "/?req=d").find("name=\"svc\""), std::string::npos);

  ASSERT_TRUE(update());
  EXPECT_TRUE(
      Eventually([&] { return Matches(IndexDir(), "betaword") == 1 || Indexers() != second; }));
  EXPECT_EQ(Matches(IndexDir(), "betaword"), 1) << lumora::testing::ReadWholeFile(out);
  EXPECT_EQ(Matches(IndexDir(), "poisonword"), 0);
  EXPECT_EQ(Matches(IndexDir(), "alphaword"), 1);
  EXPECT_EQ(Indexers(), second);
  kill(keeper->pid(), SIGTERM);
  ASSERT_EQ(keeper->Wait(60000), WAIT_OBJECT_0);
  EXPECT_EQ(keeper->ExitCode(), 0) << lumora::testing::ReadWholeFile(out);
}

// Each server first tries the port of its last run. With the port both are
// set to first held, the view and the search server take others, and the
// view's setting keeps its own; run again with that port free, each takes
// its port of the first run again: a bookmarked settings or search address
// keeps its server, and the two never swap. (A port of the test's own, not
// the view's default, which other tests' servers take meanwhile.)
TEST_F(BrindoProgramTest, EachServerTakesThePortOfItsLastRunAgain) {
  SetUpProgram();
  const uint16_t first = static_cast<uint16_t>(20000 + (getpid() + 41) % 20000);
  SetRegValue(kDispatcherKey, "Port", uint32_t{first});
  SetRegValue(indexer::IndexerKey().c_str(), "SettingsPort", uint32_t{first});
  // Held by the test, or already by another program: held either way.
  std::optional<lumora::TcpListener> held = lumora::TcpListener::Listen("127.0.0.1", first);
  brindo::testing::ServedPorts ports[2];
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Program server({"TIV_BRINDO", "--serve"},
                   lumora::testing::TestRoot() + "/serve" + std::to_string(run) + ".txt");
    ASSERT_TRUE(server.started());
    ports[run] = brindo::testing::WaitForPorts(server);
    ASSERT_FALSE(ports[run].search.empty()) << server.Output();
    server.Signal(SIGTERM);
    ASSERT_EQ(server.Wait(60000), 0) << server.Output();
    held.reset();
  }
  EXPECT_NE(ports[0].settings, std::to_string(first));
  EXPECT_NE(ports[0].search, std::to_string(first));
  uint32_t stored = 0;
  EXPECT_TRUE(GetRegValue(indexer::IndexerKey().c_str(), "SettingsPort", &stored));
  EXPECT_EQ(std::to_string(stored), ports[0].settings);
  EXPECT_EQ(ports[1].settings, ports[0].settings);
  EXPECT_EQ(ports[1].search, ports[0].search);
}

TEST_F(BrindoProgramTest, StartsOnACommandLineItDoesNotKnow) {
  SetUpProgram();
  Program indexer({"TIV_BRINDO", "-install", "two words"},
                  lumora::testing::TestRoot() + "/indexer.txt");
  ASSERT_TRUE(indexer.started());
  ASSERT_TRUE(Eventually([] { return FindWindow(nullptr, kAppName) != 0; })) << indexer.Output();
  indexer.Signal(SIGINT);
  EXPECT_EQ(indexer.Wait(60000), 0) << indexer.Output();
}

// Ctrl-C or SIGTERM during a crawl is the quit message: the crawl stops,
// what it added is committed, and the next crawl completes the index. A
// silent index then ends with 0; a --crawl ends with kExitStopped, so that
// whoever started it does not take the partial index as done.
TEST_F(BrindoProgramTest, QuitDuringACrawlCommitsAndTheNextCrawlCompletes) {
  struct Case {
    const char* program_switch;
    int signal;
    int code;
  };
  static const Case kCases[] = {
      {"-sainc", SIGTERM, kExitOk},
      {"--crawl", SIGINT, kExitStopped},
  };
  constexpr int kFiles = 400;
  SetUpProgram();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program_switch);
    // Words of this case only, so that its crawl has all of them to add.
    const std::string word = std::string("termword") + (c.code == kExitOk ? "a" : "b");
    for (int i = 0; i < kFiles; ++i) {
      WriteFile(docs_ + "/" + word + std::to_string(i) + ".txt",
                "stopping words " + word + " " + std::to_string(i) + "\n");
    }
    Program indexer({"TIV_BRINDO", c.program_switch}, lumora::testing::TestRoot() + "/stopped.txt");
    ASSERT_TRUE(indexer.started());
    // The crawl makes the converter's block as it starts its converter
    // (opened while the indexer runs: opening takes a lock it may hold).
    lumora::UniqueView view;
    ASSERT_TRUE(Eventually([&] {
      view = lumora::MapNamedBlock(quill::kBlockName, FILE_MAP_READ, quill::kBlockSize);
      return bool(view);
    })) << indexer.Output();
    // The block shows the path of each document as it is opened; once it
    // has shown two, the first has gone whole through the converter and
    // into the index. The indexer runs a few milliseconds at a time, the
    // block looked at while it stands still: however fast the crawl and
    // however slowly this test is given the processor, documents are left
    // when the quit comes.
    const auto* block = reinterpret_cast<const char*>(view.get());
    std::set<std::string> opened;
    bool ended = false;
    ASSERT_TRUE(Eventually([&] {
      if (!indexer.Stop()) return ended = true;
      const std::string data(block + quill::kDataOffset, 1024);
      const size_t at = data.find(docs_ + "/" + word);
      if (at != std::string::npos) opened.insert(data.substr(at, data.find('\0', at) - at));
      if (opened.size() >= 2) return true;
      indexer.Continue();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    })) << indexer.Output();
    ASSERT_FALSE(ended) << "the crawl ended before two documents were seen: " << indexer.Output();
    indexer.Signal(c.signal);
    indexer.Continue();
    EXPECT_EQ(indexer.Wait(60000), c.code) << indexer.Output();
    std::string report;
    EXPECT_EQ(lumora::idx::qe4_check(IndexDir(), &report), 0) << report;
    const int32_t committed = Matches(IndexDir(), word);
    EXPECT_GT(committed, 0);
    EXPECT_LT(committed, kFiles);
    ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
    EXPECT_EQ(Present(IndexDir(), word, kFiles), kFiles);
  }
}

// "-sainc" over an index that exists asks nothing, brings it up to date
// and ends the program with 0 once its crawl is done: no signal is needed.
TEST_F(BrindoProgramTest, SilentIncrementalEndsTheProgramAfterItsCrawl) {
  WriteFile(docs_ + "/first.txt", "firstword\n");
  SetUpProgram();
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  WriteFile(docs_ + "/later.txt", "laterword\n");
  indexer::SetShowIndexSpeedDialog(false);
  Program indexer({"TIV_BRINDO", "-sainc"}, lumora::testing::TestRoot() + "/sainc.txt");
  ASSERT_TRUE(indexer.started());
  EXPECT_EQ(indexer.Wait(180000), 0) << indexer.Output();
  EXPECT_EQ(Matches(IndexDir(), "laterword"), 1);
  EXPECT_EQ(Matches(IndexDir(), "firstword"), 1);
}

// "Number of objects" in Index Management is the documents of the index
// after every run: a first crawl, an update that adds one changed document
// and a second crawl of an unchanged folder show the same count.
TEST_F(BrindoProgramTest, TheStoredObjectCountIsTheIndexsDocumentsAfterEveryRun) {
  for (int i = 0; i < 5; ++i) WriteFile(docs_ + "/note" + std::to_string(i) + ".txt", "counted\n");
  SetUpProgram();
  indexer::SetShowIndexSpeedDialog(false);
  auto objects = [] { return indexer::IndexStatistics::Load().DocumentsText(); };
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  EXPECT_EQ(objects(), "5");
  WriteFile(docs_ + "/note0.txt", "counted again\n");
  // File times have whole seconds: the change must not share the crawl's.
  fs::last_write_time(docs_ + "/note0.txt",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  Program update({"TIV_BRINDO", "-sainc"}, lumora::testing::TestRoot() + "/sainc.txt");
  ASSERT_TRUE(update.started());
  ASSERT_EQ(update.Wait(180000), 0) << update.Output();
  EXPECT_EQ(Matches(IndexDir(), "again"), 1);
  EXPECT_EQ(objects(), "5");
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  EXPECT_EQ(objects(), "5");
}

// The converter's block as a test reads it: which document of set B the
// converter has last given the text of, told by the words that the trial
// wrote into every document ("changing text <word> <number>\n"). The
// block is opened once the crawl has made it, and kept open to the end.
class ConverterBlockView {
 public:
  // The number of the document whose whole text, of this trial's `word`,
  // the block holds as a read's answer; -1 when it holds none (another
  // answer or command, another trial's text, or no block yet).
  int DocumentRead(const std::string& word) {
    if (!view_) return -1;
    const std::string prefix = "changing text " + word + " ";
    const char* data = reinterpret_cast<const char*>(view_.get()) + quill::kDataOffset;
    if (std::string_view(data, prefix.size()) != prefix) return -1;
    int number = 0;
    size_t at = prefix.size();
    for (; at < prefix.size() + 6 && isdigit(static_cast<unsigned char>(data[at])); ++at) {
      number = number * 10 + (data[at] - '0');
    }
    return at > prefix.size() && data[at] == '\n' ? number : -1;
  }

  // Opens the block once the crawl has made it. Opening takes a lock that
  // the indexer may hold: call it only while the indexer runs, never while
  // it is stopped.
  bool Open() {
    if (!view_) view_ = lumora::MapNamedBlock(quill::kBlockName, FILE_MAP_READ, quill::kBlockSize);
    return bool(view_);
  }

 private:
  lumora::UniqueView view_;
};

// The number of the document of set B (".../b/bNNN.txt") that a converter
// started by `indexer` holds open, -1 when none does. A document is open
// in the converter from its open command to its close, most of the time
// the crawl spends on it.
int DocumentOpenInConverter(pid_t indexer, const std::string& set_b) {
  const std::string prefix = set_b + "/b";
  for (pid_t pid : lumora::FindProcessesByName("TIV_QUILL")) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    if (!(rest >> state >> parent) || parent != indexer) continue;
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      const std::string target = fs::read_symlink(fd.path(), ec).string();
      if (ec || target.size() != prefix.size() + 7 ||
          target.compare(0, prefix.size(), prefix) != 0 ||
          target.compare(prefix.size() + 3, 4, ".txt") != 0) {
        continue;
      }
      int number = 0;
      bool digits = true;
      for (size_t i = prefix.size(); i < prefix.size() + 3; ++i) {
        digits &= isdigit(static_cast<unsigned char>(target[i])) != 0;
        number = number * 10 + (target[i] - '0');
      }
      if (digits) return number;
    }
  }
  return -1;
}

// The processor time `pid` has had, in clock ticks (utime and stime, the
// 14th and 15th fields of /proc/<pid>/stat); -1 once it has ended.
long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return -1;
  const size_t close = line.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(line.substr(close + 1));
  std::string field, state;
  long user = 0, system = 0;
  rest >> state;  // field 3
  for (int n = 4; n <= 13; ++n) rest >> field;
  if (!(rest >> user >> system) || state == "Z" || state == "X") return -1;
  return user + system;
}

// Crawls killed at seeded points of their progress. The committed set A
// survives every kill (searchable, checker passes); the next crawl
// completes set B.
//
// Each kill is placed by what the crawl has done, never by time: the test
// stops the indexer, looks at the converter's block and at the documents
// the converter holds open, and lets it go on until either shows document
// k or later of set B, k drawn from the seed. The indexer is killed while
// it stands still there. Set B
// is walked in name order, and a document's text leaves the block when the
// next document is opened, so while the indexer stands still on a
// document that is not the last, the rest of set B is still to come: the
// kill lands mid-crawl on any machine at any load.
//
// Each seed is a test of its own, so that a loaded machine runs them side
// by side within a test's time: beside four busy loops a processor the
// converter, at the background priority, converts a few documents a second.
class KilledCrawlsTest : public BrindoProgramTest,
                         public ::testing::WithParamInterface<unsigned> {};

TEST_P(KilledCrawlsTest, LoseNothingCommitted) {
  constexpr int kSetA = 20;
  constexpr int kSetB = 200;
  for (int i = 0; i < kSetA; ++i) {
    WriteFile(docs_ + "/a/a" + std::to_string(i) + ".txt",
              "kept words alphaword " + std::to_string(i) + "\n");
  }
  SetUpProgram();
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);
  ASSERT_EQ(Matches(IndexDir(), "alphaword"), kSetA);

  int written = 0;
  // Set B with `word` in every document. Names of three digits, so that
  // the walk's name order is the documents' number order.
  auto write_set_b = [&](const std::string& word) {
    ++written;
    // A time of its own for every crawl: file times have whole seconds.
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(1) +
                       std::chrono::seconds(10 * written);
    for (int i = 0; i < kSetB; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "b%03d.txt", i);
      const std::string path = docs_ + "/b/" + name;
      WriteFile(path, "changing text " + word + " " + std::to_string(i) + "\n");
      fs::last_write_time(path, stamp);
    }
  };
  // Every trial's crawl then replaces documents the index holds.
  write_set_b("firstword");
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}), 0);

  const unsigned seed = GetParam();
  const std::string word = "trial" + std::to_string(seed) + "word";
  std::mt19937 rng(seed);
  const int kill_at = std::uniform_int_distribution<int>(kSetB / 10, kSetB * 3 / 4)(rng);
  // The document the indexer stood still on when it was killed; a look
  // can come too late only when the test was held off the processor for
  // the rest of a crawl, and the trial is then made again.
  int killed_on = -1;
  std::string killed_output;
  for (int attempt = 0; killed_on < 0; ++attempt) {
    ASSERT_LT(attempt, 3) << "no look at the converter's block fell inside a crawl";
    write_set_b(word);
    Program crawl({"TIV_BRINDO", "--crawl"}, lumora::testing::TestRoot() + "/kill.txt");
    ASSERT_TRUE(crawl.started());
    ConverterBlockView view;
    bool ended = false;
    // Looks follow each other closely: between two, the indexer runs a
    // millisecond, and twice as long after each look that finds it where
    // it was (on a busy machine it may not have had the processor), back
    // to a millisecond once it moves on; so a look comes while most of
    // set B is still ahead, on a quiet machine and a busy one alike. A
    // crawl that has not moved on for a minute is stuck.
    bool stuck = false;
    auto slice = std::chrono::milliseconds(1);
    int last_on = -2;
    long last_ran = -2;
    auto moved = std::chrono::steady_clock::now();
    while (!stuck) {
      view.Open();
      if (!crawl.Stop()) {
        ended = true;
        break;
      }
      int on = view.DocumentRead(word);
      if (on < 0) on = DocumentOpenInConverter(crawl.pid(), docs_ + "/b");
      if (on >= kill_at && on < kSetB - 1) {
        killed_on = on;
        break;
      }
      const long ran = CpuTicks(crawl.pid());
      const auto now = std::chrono::steady_clock::now();
      if (on != last_on || ran != last_ran) {
        last_on = on;
        last_ran = ran;
        moved = now;
        slice = std::chrono::milliseconds(1);
      } else {
        slice = std::min(slice * 2, std::chrono::milliseconds(64));
        stuck = now - moved > std::chrono::minutes(1);
      }
      crawl.Continue();
      std::this_thread::sleep_for(slice);
    }
    ASSERT_TRUE(ended || killed_on >= 0) << crawl.Output();
    crawl.Signal(SIGKILL);
    // Killed while it stood still, or ended by itself after a look too
    // late (the kill then finds nothing and the crawl is complete).
    EXPECT_GE(crawl.Wait(60000), 0);
    killed_output = crawl.Output();
    if (ended) killed_on = -1;
  }
  EXPECT_EQ(killed_output.find("Crawl complete"), std::string::npos) << killed_output;

  std::string report;
  EXPECT_EQ(lumora::idx::qe4_check(IndexDir(), &report), 0) << report;
  EXPECT_EQ(Matches(IndexDir(), "alphaword"), kSetA);
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_EQ(lumora::idx::qe4_check(IndexDir(), &report), 0) << report;
  EXPECT_EQ(Matches(IndexDir(), "alphaword"), kSetA);
  EXPECT_EQ(Present(IndexDir(), word, kSetB), kSetB)
      << "killed on document " << killed_on << ": " << killed_output << "\nthen: " << crawl_output;
}

INSTANTIATE_TEST_SUITE_P(Seeds, KilledCrawlsTest,
                         ::testing::Values(11u, 23u, 37u, 41u, 59u, 67u, 71u, 83u, 97u, 101u));

// The settings the options sheet could change, as one text.
std::string OptionsSettings() {
  std::string text;
  const std::string key = indexer::IndexerKey();
  for (const char* name : {"Schedule", "Notification"}) {
    unsigned char bytes[64];
    uint32_t size = 0;
    text += name;
    if (GetRegValue(key.c_str(), name, bytes, sizeof bytes, &size)) {
      text.append(reinterpret_cast<const char*>(bytes), size);
    }
  }
  text += "speed" + std::to_string(indexer::GetUpdateSpeed()) + indexer::GetIndexDirectory();
  for (const CString& agent : EnumAgents(nullptr)) {
    uint32_t enable = 9;
    GetRegValue(agent, "Enable", &enable);
    text += agent.str() + std::to_string(enable);
  }
  return text;
}

// The browser's preferences link reaches the running indexer: the sheet
// opens, the browser is sent to the window view, where the sheet comes
// forward (nobody arrives here, so the sheet closes unanswered), and the
// settings stay as they were.
TEST_F(BrindoProgramTest, PreferencesRequestOpensTheOptionsSheetAndChangesNothing) {
  SetUpProgram();
  const std::string before = OptionsSettings();
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::string reply = server.Get("/?req=p");
  EXPECT_EQ(reply.rfind("HTTP/1.0 303 See Other\r\n", 0), 0u) << reply;
  EXPECT_TRUE(std::regex_search(
      reply, std::regex("\r\nLocation: http://127\\.0\\.0\\.1:[0-9]+/\\?k=[wm0-9.]*\r\n")))
      << reply;
  EXPECT_EQ(OptionsSettings(), before);
  // The terminal hears nothing of the sheet while logging is off.
  EXPECT_EQ(server.Output().find("Options sheet"), std::string::npos) << server.Output();
}

// The browser's help link, while the window view runs: the browser is sent
// to the view, where the help window opens on the server's control thread
// and comes forward; a second request goes straight to the window, which
// is reused.
TEST_F(BrindoProgramTest, HelpRequestSendsTheBrowserToTheHelpWindowInTheView) {
  SetUpProgram();
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::string reply = server.Get("/?req=h");
  EXPECT_EQ(reply.rfind("HTTP/1.0 303 See Other\r\n", 0), 0u) << reply;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      reply, m, std::regex("\r\nLocation: http://127\\.0\\.0\\.1:([0-9]+)/\\?k=([wm0-9.]*)\r\n")))
      << reply;
  const auto view = static_cast<uint16_t>(std::stoi(m[1].str()));
  const std::string known = m[2].str();
  // The desktop page the browser lands on is told by its poll to go to
  // the window that opened after the request.
  std::string window;
  EXPECT_TRUE(Eventually([&] {
    const std::string poll = lumora::testing::HttpGet(view, "/poll?p=%2F&d=0&k=" + known);
    std::smatch go;
    if (std::regex_search(poll, go, std::regex("\r\n\r\ngo /w/([0-9]+)$"))) window = go[1];
    return !window.empty();
  })) << server.Output();
  const std::string page = lumora::testing::HttpGet(view, "/w/" + window);
  EXPECT_NE(page.find("Help file: "), std::string::npos) << page;
  EXPECT_NE(page.find("Contents"), std::string::npos) << page;

  const std::string again = server.Get("/?req=h");
  EXPECT_NE(again.find("\r\nLocation: http://127.0.0.1:" + m[1].str() + "/w/" + window + "\r\n"),
            std::string::npos)
      << again;
}

}  // namespace
}  // namespace brindo

namespace brindo {
namespace {

// The search tree's node index of the space `ident`, as a request's svc.
std::string SpaceIndex(LINK_IDENT ident) {
  AFolderTree tree;
  if (tree.Load("TIVScopeTree") == 0) return "0";
  ALink* link = tree.FindIdent(ident);
  return link != nullptr ? std::to_string(link->LINKIndex()) : "0";
}

using brindo::testing::ScopedEnv;

class ScopedHome : public ScopedEnv {
 public:
  explicit ScopedHome(const std::string& home) : ScopedEnv("HOME", home) {}
};

class ScopedMaildir : public ScopedEnv {
 public:
  explicit ScopedMaildir(const std::string& maildir) : ScopedEnv("MAILDIR", maildir) {}
};

constexpr char kSeparator[] = "From - Tue Jul 14 10:20:30 1998\n";

std::string MailMessage(const std::string& subject, const std::string& headers,
                        const std::string& body) {
  return std::string(kSeparator) +
         "Return-Path: <ann@example.org>\nFrom: Ann <ann@example.org>\nTo: bob@example.org\n"
         "Subject: " +
         subject + "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n" + headers + "\n" + body;
}

// A home with a Thunderbird profile: Inbox (a base64 body, a ">From " line)
// and Inbox.sbd/Work, each with its summary file.
class MailProgramTest : public BrindoProgramTest {
 protected:
  void SetUp() override {
    BrindoProgramTest::SetUp();
    home_ = lumora::RealPath(lumora::testing::TestRoot()) + "/home";
    WriteFile(home_ + "/.thunderbird/profiles.ini",
              "[Profile0]\nName=default\nIsRelative=1\nPath=k3x.default\nDefault=1\n\n"
              "[General]\nStartWithLastProfile=1\n");
    folder_ = home_ + "/.thunderbird/k3x.default/Mail/Local Folders";
    // "Meet at the zephyrquill pier" in base64.
    WriteFile(folder_ + "/Inbox",
              MailMessage("Harbour meeting",
                          "MIME-Version: 1.0\nContent-Type: text/plain; charset=us-ascii\n"
                          "Content-Transfer-Encoding: base64\n",
                          "TWVldCBhdCB0aGUgemVwaHlycXVpbGwgcGllcg==\n") +
                  MailMessage("Tide tables", "", "The tides.\n>From the harbourmaster.\n"));
    WriteFile(folder_ + "/Inbox.msf", "// summary\n");
    WriteFile(folder_ + "/Inbox.sbd/Work", MailMessage("Quarterly figures", "", "lanternfish\n"));
    WriteFile(folder_ + "/Inbox.sbd/Work.msf", "// summary\n");
    WriteFile(docs_ + "/notes.txt", "plain notes\n");
  }

  // Sets the program up over this home, with `maildir` as $MAILDIR for the
  // rest of the test, and crawls it once: the crawl's output.
  std::string SetUpHomeAndCrawl(const std::string& maildir) {
    maildir_env_.emplace(maildir);
    home_env_.emplace(home_);
    SetUpProgram();
    std::string crawl_output;
    EXPECT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0) << crawl_output;
    return crawl_output;
  }

  std::string home_;
  std::string folder_;
  std::optional<ScopedMaildir> maildir_env_;
  std::optional<ScopedHome> home_env_;
};

TEST_F(MailProgramTest, MailIsFoundBesideFilesAndAfterItGrows) {
  ScopedHome home(home_);
  SetUpProgram();
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_EQ(Matches(IndexDir(), "zephyrquill"), 1) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "lanternfish"), 1) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "harbourmaster"), 1) << crawl_output;

  const std::vector<std::string> subjects = {"Harbour meeting", "Tide tables", "Quarterly figures",
                                             "Late addition"};
  {
    Server server;
    ASSERT_TRUE(server.ready()) << server.Output();
    const std::string page = server.Search("zephyrquill");
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_EQ(Listed(page, subjects), std::set<std::string>{"Harbour meeting"}) << page;
    // The mail space finds it; the documents space does not.
    const std::string mail_page = server.SearchIn(SpaceIndex(1023), "zephyrquill");
    EXPECT_EQ(Listed(mail_page, subjects), std::set<std::string>{"Harbour meeting"}) << mail_page;
    EXPECT_EQ(Listed(server.SearchIn(SpaceIndex(1017), "zephyrquill"), subjects),
              std::set<std::string>{});
  }

  // A message appended to the inbox is found after the next update crawl;
  // the others still are.
  std::ofstream(folder_ + "/Inbox", std::ios::binary | std::ios::app)
      << MailMessage("Late addition", "", "quokkastar\n");
  fs::last_write_time(folder_ + "/Inbox",
                      fs::file_time_type::clock::now() + std::chrono::seconds(5));
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  for (const char* word : {"quokkastar", "zephyrquill", "lanternfish"}) {
    EXPECT_EQ(Matches(IndexDir(), word), 1) << word << crawl_output;
  }
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  EXPECT_EQ(Listed(server.SearchIn(SpaceIndex(1023), "quokkastar"), subjects),
            std::set<std::string>{"Late addition"});
}

TEST_F(MailProgramTest, NoMailIndexesNoMail) {
  ScopedHome home(home_);
  SetUpProgram({"--no-mail"});
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_EQ(Matches(IndexDir(), "notes"), 1) << crawl_output;
  for (const char* word : {"zephyrquill", "lanternfish", "harbourmaster"}) {
    EXPECT_EQ(Matches(IndexDir(), word), 0) << word;
  }
}

// A home whose documents folder is the one --setup names.
class FileSettingsProgramTest : public BrindoProgramTest {
 protected:
  void SetUp() override {
    BrindoProgramTest::SetUp();
    home_ = lumora::RealPath(lumora::testing::TestRoot()) + "/home";
    docs_ = home_ + "/docs";
    fs::create_directories(docs_);
  }

  // The line of the page's list that reads `text`, or -1.
  static INT Line(const file_agent::CPropPage& page, const std::string& text) {
    const std::vector<std::string> lines = page.Items(file_agent::CPropPage::kList);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == text) return static_cast<INT>(i);
    }
    return -1;
  }

  std::string home_;
};

// On the file agent's page a subfolder is unchecked and, in "File Types",
// the row of HTM and HTML is cleared; the settings go through the page's
// store as the options sheet's OK calls it. The next crawl and the server
// then find neither that folder's files nor files of that type, by word or
// by name, and still find the rest.
TEST_F(FileSettingsProgramTest, UncheckedFolderAndClearedTypeAreNotFound) {
  ScopedHome home(home_);
  static const struct {
    const char* path;
    const char* body;
  } kFiles[] = {
      {"top.txt", "osprealine\n"},
      {"keep/alpha.txt", "osprealine\n"},
      {"keep/notes.csv", "osprealine,1\n"},
      {"keep/beta.htm", "<html><body><p>osprealine</p></body></html>\n"},
      {"keep/gamma.html", "<html><body><p>osprealine</p></body></html>\n"},
      {"skip/delta.txt", "osprealine\n"},
      {"skip/deeper/epsilon.txt", "osprealine\n"},
  };
  std::vector<std::string> names;
  for (const auto& f : kFiles) {
    WriteFile(docs_ + "/" + f.path, f.body);
    names.push_back(fs::path(f.path).filename().string());
  }
  SetUpProgram();

  const std::string root_key = file_agent::kFileAgentKey + "\\Roots\\r1";
  {
    using file_agent::COptionsDlg;
    using file_agent::CPropPage;
    lumora::DialogModel sheet(1);
    ASSERT_TRUE(sheet.Create(0, false));
    CPropPage page(root_key);
    ASSERT_TRUE(page.Create(sheet.hwnd(), true));
    page.Activate();
    ASSERT_TRUE(page.filled());
    // From the computer down to the documents, then "skip" unchecked.
    for (const std::string& line : {home_, std::string("docs")}) {
      const INT at = Line(page, line);
      ASSERT_GE(at, 0) << line;
      page.DoubleClickEntry(at);
    }
    ASSERT_EQ(page.Items(CPropPage::kList), (std::vector<std::string>{"keep", "skip", "top.txt"}));
    ASSERT_TRUE(page.ToggleLineCheck(CPropPage::kList, Line(page, "skip")));
    EXPECT_EQ(page.ItemCheck(CPropPage::kList, Line(page, "skip")), file_agent::kExcluded);
    EXPECT_EQ(page.ItemCheck(CPropPage::kList, Line(page, "keep")), file_agent::kIncluded);

    // File Types: the line of HTM's type name cleared, then OK.
    std::vector<std::string> cleared;
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (d.template_id() != COptionsDlg::kDialog) return;
      auto& types = static_cast<COptionsDlg&>(d);
      const std::vector<std::string> lines = types.Items(COptionsDlg::kList);
      const auto it = std::find(lines.begin(), lines.end(), file_agent::FileTypeName("HTM"));
      ASSERT_NE(it, lines.end());
      const INT row = static_cast<INT>(it - lines.begin());
      ASSERT_EQ(types.ItemCheck(COptionsDlg::kList, row), 1);
      ASSERT_TRUE(types.ToggleLineCheck(COptionsDlg::kList, row));
      cleared = types.box().Extensions(row);
      types.Click(IDOK);
    });
    ASSERT_TRUE(page.Click(CPropPage::kFileTypes));
    EXPECT_EQ(cleared, (std::vector<std::string>{"HTM", "HTML"}));
    // The page no longer shows files of the cleared type.
    page.DoubleClickEntry(Line(page, "keep"));
    EXPECT_EQ(page.Items(CPropPage::kList), (std::vector<std::string>{"alpha.txt", "notes.csv"}));
    ASSERT_TRUE(page.SaveRoot());
  }
  // The next start sets up the same folders again: what the page stored
  // stays.
  for (int setup = 0; setup < 2; ++setup) {
    SCOPED_TRACE(setup);
    EXPECT_EQ(file_agent::ReadString(root_key, "Path"), docs_);
    EXPECT_EQ(file_agent::ReadDword(root_key, "Partial", 9), 1u);
    EXPECT_EQ(EnumValuesOfaKey(CString(root_key + "\\Exclude")),
              std::vector<CString>{CString(docs_ + "/skip")});
    if (setup == 0) {
      const std::string app = file_agent::ReadString(kProductRoot, "AppPath");
      ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--setup", docs_}), 0);
      SetRegValue(kProductRoot, "AppPath", CString(app));
    }
  }

  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 3 documents"), std::string::npos) << crawl_output;

  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  static const struct {
    const char* query;
    std::set<std::string> found;
  } kSearches[] = {
      {"osprealine", {"top.txt", "alpha.txt", "notes.csv"}},
      {"alpha", {"alpha.txt"}},  // by its name alone
      {"beta", {}},
      {"gamma", {}},
      {"delta", {}},
      {"epsilon", {}},
  };
  for (const auto& search : kSearches) {
    SCOPED_TRACE(search.query);
    const std::string page = server.Search(search.query);
    ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
    EXPECT_EQ(Listed(page, names), search.found) << page;
  }
}

std::string MaildirMessage(const std::string& subject, const std::string& body,
                           const std::string& attachment) {
  return "From: Ann <ann@example.org>\nTo: bob@example.org\nSubject: " + subject +
         "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\nMIME-Version: 1.0\n"
         "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Type: text/plain\n\n" +
         body +
         "\n--B\nContent-Type: text/plain\nContent-Disposition: attachment; "
         "filename=\"field.txt\"\n\n" +
         attachment + "\n--B--\n";
}

// A search space limited to the file agent lists what the whole space lists:
// the documents holding any of the words, none for a word no document holds,
// whatever the words are to the engine's expression grammar.
TEST_F(BrindoProgramTest, FileSpaceListsTheDocumentsHoldingAnyOfTheWords) {
  WriteFile(docs_ + "/alder.txt", "alderwisp fernbrook\n");
  WriteFile(docs_ + "/bracken.txt", "brackenmoth\n");
  WriteFile(docs_ + "/cinder.txt", "cindertall or ashfall\n");
  SetUpProgram();
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 3 documents"), std::string::npos) << crawl_output;

  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::vector<std::string> names = {"alder.txt", "bracken.txt", "cinder.txt"};
  static const struct {
    const char* query;  // as the form sends it
    std::set<std::string> found;
  } kSearches[] = {
      {"nowhereword", {}},
      {"alderwisp+brackenmoth", {"alder.txt", "bracken.txt"}},
      {"alderwisp+nowhereword", {"alder.txt"}},
      {"nowhereword+or", {"cinder.txt"}},
      {"%22alderwisp+fernbrook%22+nowhereword", {"alder.txt"}},
      {"alderw*", {"alder.txt"}},
      // Too short a stem before the wildcard to rank anything.
      {"al*", {}},
  };
  for (const LINK_IDENT space : {1015, 1017}) {
    for (const auto& search : kSearches) {
      SCOPED_TRACE(std::to_string(space) + " " + search.query);
      const std::string page = server.SearchIn(SpaceIndex(space), search.query);
      ASSERT_NE(page.find("200 OK"), std::string::npos) << page;
      EXPECT_EQ(page.find("error in the query syntax"), std::string::npos) << page;
      EXPECT_EQ(Listed(page, names), search.found) << page;
    }
  }
}

// The committed Maildir fixture as $MAILDIR, with two messages that carry
// .txt attachments.
TEST_F(BrindoProgramTest, MaildirMailIsFoundByBodyAndAttachmentAndFollowsTheMaildir) {
  const std::string maildir = lumora::RealPath(lumora::testing::TestRoot()) + "/Maildir";
  fs::copy(MAILDIR_FIXTURE, maildir, fs::copy_options::recursive);
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  WriteFile(maildir + "/cur/quarry:2,S",
            MaildirMessage("Quarry notes", "basaltwhisper at dawn", "obsidianfern ledger"));
  WriteFile(maildir + "/cur/kiln:2,S",
            MaildirMessage("Kiln report", "emberlattice glaze", "cinderquill batch"));
  WriteFile(docs_ + "/notes.txt", "basaltwhisper in a file\n");
  ScopedMaildir env(maildir);
  ScopedHome home(lumora::testing::TestRoot());
  SetUpProgram();
  std::string crawl_output;
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_EQ(Matches(IndexDir(), "basaltwhisper"), 2) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "obsidianfern"), 1) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "emberlattice"), 1) << crawl_output;
  // tiva:xx1 (the MAPI agent's type) restricts to mail.
  EXPECT_EQ(Matches(IndexDir(), "basaltwhisper&tiva:xx1"), 1) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "basaltwhisper&tiva:xx0"), 1) << crawl_output;
  {
    Server server;
    ASSERT_TRUE(server.ready()) << server.Output();
    const std::vector<std::string> names = {"Quarry notes", "Kiln report", "notes.txt",
                                            "field.txt"};
    const std::string body = server.Search("basaltwhisper");
    EXPECT_EQ(Listed(body, names), (std::set<std::string>{"Quarry notes", "notes.txt"})) << body;
    EXPECT_NE(body.find("Mail/Inbox"), std::string::npos) << body;
    EXPECT_EQ(body.find("Mail\\"), std::string::npos) << body;
    const std::string attached = server.Search("obsidianfern");
    EXPECT_EQ(Listed(attached, names), std::set<std::string>{"field.txt"}) << attached;
    EXPECT_NE(attached.find("Inbox"), std::string::npos) << attached;
    // The Exchange Mail space keeps the mail and drops the file.
    const std::string mail_only = server.SearchIn(SpaceIndex(1022), "basaltwhisper");
    EXPECT_EQ(Listed(mail_only, names), std::set<std::string>{"Quarry notes"}) << mail_only;
  }

  // The next update crawl purges a deleted message; a message whose flags
  // changed is neither purged nor read again.
  fs::remove(maildir + "/cur/kiln:2,S");
  fs::rename(maildir + "/cur/quarry:2,S", maildir + "/cur/quarry:2,RS");
  ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &crawl_output), 0);
  EXPECT_NE(crawl_output.find("Crawl complete: 0 documents"), std::string::npos) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "emberlattice"), 0) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "cinderquill"), 0) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "basaltwhisper"), 2) << crawl_output;
  EXPECT_EQ(Matches(IndexDir(), "obsidianfern"), 1) << crawl_output;
}

// A home indexed whole, as a first run indexes it: a Thunderbird profile (a
// mailbox without its summary file among them), a Maildir, a hidden folder
// and the product's own root. Each message is found once, as a message; no
// mailbox or Maildir file, nothing of the hidden folder and nothing of the
// product's root is found by word or by name.
TEST_F(MailProgramTest, AHomeGivesEachDocumentOnceAndOnlyThePersonsOwn) {
  docs_ = home_;
  WriteFile(folder_ + "/Fresh", MailMessage("Copied in", "", "saltmarshowl\n"));
  const std::string maildir = home_ + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  WriteFile(maildir + "/cur/quarry:2,S",
            MaildirMessage("Quarry notes", "basaltwhisper at dawn", "obsidianfern ledger"));
  WriteFile(home_ + "/papers/visible.txt", "openmeadow\n");
  WriteFile(home_ + "/.hidden/deep/secretive.txt", "hushwordle\n");
  WriteFile(home_ + "/.hidden/deep/nodot/beneath.txt", "hushwordle\n");
  const std::string product = home_ + "/lumora";
  WriteFile(product + "/productnotes.txt", "productwordz\n");
  lumora::testing::ScopedRoot product_root(product);
  const std::string crawl_output = SetUpHomeAndCrawl(maildir);

  // tiva:xx0 restricts to the file agent's documents.
  static const struct {
    const char* word;
    int found;
    int as_file;
  } kWords[] = {
      {"openmeadow", 1, 1},   {"lanternfish", 1, 0},   {"harbourmaster", 1, 0},
      {"saltmarshowl", 1, 0}, {"basaltwhisper", 1, 0}, {"obsidianfern", 1, 0},
      {"hushwordle", 0, 0},   {"secretive", 0, 0},     {"beneath", 0, 0},
      {"productwordz", 0, 0}, {"productnotes", 0, 0},  {"settings", 0, 0},
      {"quarry", 1, 0},
  };
  for (const auto& w : kWords) {
    SCOPED_TRACE(w.word);
    EXPECT_EQ(Matches(IndexDir(), w.word), w.found) << crawl_output;
    EXPECT_EQ(Matches(IndexDir(), std::string(w.word) + "&tiva:xx0"), w.as_file);
  }
  // The file page shows the mail stores as excluded folders.
  const std::string root_key = file_agent::kFileAgentKey + "\\Roots\\r1";
  EXPECT_EQ(
      EnumValuesOfaKey(CString(root_key + "\\Exclude")),
      (std::vector<CString>{CString(home_ + "/.thunderbird/k3x.default/Mail"), CString(maildir)}));
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::vector<std::string> names = {"quarry:2,S", "Quarry notes"};
  const std::string page = server.Search("basaltwhisper");
  EXPECT_EQ(Listed(page, names), std::set<std::string>{"Quarry notes"}) << page;
}

// Mail as a mail program writes it, found by its people: Thunderbird's
// Inbox and Sent with "From:" the first field after the separator line (an
// encoded name, the person's own address on what they sent), and a Maildir.
// A mailbox message is found by a word of each name and address of its
// sender, recipients and copies; a Maildir message by its people's names,
// by an address only where it comes without a name. A body word still
// finds each message once.
TEST_F(MailProgramTest, MailIsFoundByItsPeople) {
  docs_ = home_;
  constexpr char kSeparatorLine[] = "From - Wed Dec 16 09:00:00 2026\n";
  std::ofstream(folder_ + "/Inbox", std::ios::binary | std::ios::app)
      << kSeparatorLine
      << "From: =?utf-8?q?Bj=C3=B6rn_Gr=C3=B6=C3=9Fentrup?= <spwhitton@example.org>\n"
         "To: Quentin Owner <qowner@home.example>\nSubject: Dune walk\n"
         "Date: Wed, 16 Dec 2026 09:00:00 +0000\nMIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=utf-8\n\nsandpiper at low tide\n";
  WriteFile(folder_ + "/Sent",
            std::string(kSeparatorLine) +
                "From: Quentin Owner <qowner@home.example>\n"
                "To: Marguerite Vollant\n <mvollant@example.net>\n"
                "Cc: Ilse Brandvik <ibrandvik@example.com>\nSubject: Re: Dune walk\n"
                "Date: Wed, 16 Dec 2026 10:00:00 +0000\n\nestuarine reply\n");
  const std::string maildir = home_ + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  WriteFile(maildir + "/cur/fell:2,S",
            "From: Talvikki Nurmela <tnurmela@example.fi>\nTo: qowner@home.example\n"
            "Subject: Fell notes\nDate: Wed, 16 Dec 2026 11:00:00 +0000\n\nlichenous slope\n");
  WriteFile(maildir + "/cur/bare:2,S",
            "From: plainaddr@example.com\nTo: qowner@home.example\nSubject: Bare sender\n"
            "Date: Wed, 16 Dec 2026 12:00:00 +0000\n\nshingleback\n");
  const std::string crawl_output = SetUpHomeAndCrawl(maildir);

  static const struct {
    const char* word;  // Windows-1252
    int found;
  } kWords[] = {
      {"Bj\xF6rn", 1},
      {"Gr\xF6\xDF\x65ntrup", 1},
      {"spwhitton", 1},
      {"sandpiper", 1},
      // The Inbox message is to the person and the Sent one theirs; the
      // Maildir messages name them by address only.
      {"qowner", 4},
      {"Quentin", 2},
      {"Vollant", 1},
      {"mvollant", 1},
      {"Brandvik", 1},
      {"ibrandvik", 1},
      {"estuarine", 1},
      {"Talvikki", 1},
      {"Nurmela", 1},
      {"tnurmela", 0},
      {"lichenous", 1},
      {"plainaddr", 1},
      {"shingleback", 1},
  };
  for (const auto& w : kWords) {
    SCOPED_TRACE(w.word);
    EXPECT_EQ(Matches(IndexDir(), w.word), w.found) << crawl_output;
  }
  // The browser sends the name in the pages' code page.
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  const std::vector<std::string> subjects = {"Dune walk", "Re: Dune walk", "Fell notes"};
  const std::string page = server.Search("Gr%F6%DFentrup");
  EXPECT_EQ(Listed(page, subjects), std::set<std::string>{"Dune walk"}) << page;
}

// The same messages in a Thunderbird mailbox and in a Maildir, each holding
// a word only a reader that takes it whole finds: a folded subject's
// second line, a bare text part, a forwarded message, a sender's name with
// an empty address. Each word is found in both stores, once in each.
TEST_F(MailProgramTest, MailIsReadWholeInBothStores) {
  docs_ = home_;
  const std::string maildir = home_ + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  std::string mailbox;
  int n = 0;
  for (const auto& m : mime_test::kWholeMail) {
    mailbox += std::string(kSeparator) + m.message;
    WriteFile(maildir + "/cur/whole" + std::to_string(++n) + ":2,S", m.message);
  }
  WriteFile(folder_ + "/Whole", mailbox);
  WriteFile(folder_ + "/Whole.msf", "// summary\n");
  const std::string crawl_output = SetUpHomeAndCrawl(maildir);
  for (const auto& m : mime_test::kWholeMail) {
    SCOPED_TRACE(m.kind);
    EXPECT_EQ(Matches(IndexDir(), m.word), 2) << crawl_output;
    EXPECT_EQ(Matches(IndexDir(), std::string(m.word) + "&tiva:xx1"), 1) << crawl_output;
  }
}

// A message whose subject is one line of thousands of words, in a mailbox
// and in a Maildir: its record of attributes is past the converter's block
// (a subject under the header value's bound, and one past it). Each is
// found in both stores by its subject's first word, its body and its
// sender, and listed under its subject's start; the crawl counts no
// failure.
TEST_F(MailProgramTest, AMessageOfAHugeSubjectIsFoundInBothStores) {
  docs_ = home_;
  const std::string maildir = home_ + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  static const struct {
    int words;
    const char* subject;
    const char* body;
    const char* sender;
  } kMessages[] = {{7000, "hugesubjecta", "hugebodya", "Quillona"},
                   {20000, "hugesubjectb", "hugebodyb", "Quillonb"}};
  std::string mailbox;
  int n = 0;
  for (const auto& m : kMessages) {
    std::string subject = m.subject;
    for (int i = 0; i < m.words; ++i) subject += " longword";
    const std::string message = "From: " + std::string(m.sender) +
                                " Zephyr <zed@example.org>\nTo: bob@example.org\nSubject: " +
                                subject + "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\n\n" + m.body +
                                " here\n";
    mailbox += std::string(kSeparator) + message;
    WriteFile(maildir + "/cur/huge" + std::to_string(++n) + ":2,S", message);
  }
  WriteFile(folder_ + "/Huge", mailbox);
  WriteFile(folder_ + "/Huge.msf", "// summary\n");
  const std::string crawl_output = SetUpHomeAndCrawl(maildir);
  for (const auto& m : kMessages) {
    SCOPED_TRACE(m.words);
    for (const char* word : {m.subject, m.body, m.sender}) {
      EXPECT_EQ(Matches(IndexDir(), word), 2) << word << crawl_output;
    }
  }
  // Each is listed under its subject's start, in both stores.
  Server server;
  ASSERT_TRUE(server.ready()) << server.Output();
  for (const auto& m : kMessages) {
    const std::string page = server.Search(m.body);
    const std::string title = std::string(m.subject) + " longword longword";
    size_t listed = 0;
    for (size_t at = page.find(title); at != std::string::npos; at = page.find(title, at + 1)) {
      ++listed;
    }
    EXPECT_GE(listed, 2u) << page;
  }
}

// A crawl that dies while its agent reads the next message (a fault the
// test build injects where the message is named) passes over that message
// alone from then on: the next crawl reads every other message of its
// store, a message delivered after the crash among them, in a mailbox file
// (the message named by its offset) and in a Maildir (by its file).
TEST_F(MailProgramTest, ACrashReadingTheNextMessageCostsThatMessageAlone) {
  const std::string inbox = folder_ + "/Inbox";
  const std::string maildir = home_ + "/Maildir";
  for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
  const std::string alpha = MailMessage("Alpha", "", "alphamoss\n");
  maildir_env_.emplace(maildir);
  home_env_.emplace(home_);
  SetUpProgram();

  struct Case {
    const char* store;
    std::function<void()> write;  // the store, before the crawl that dies
    std::string place;            // of the message the crawl dies reading
    const char* lost;             // its word
    std::function<void()> deliver;
    std::vector<const char*> found;
    int passed;  // messages passed over: those of the cases before stay so
  };
  const Case kCases[] = {
      {"mailbox file",
       [&] {
         WriteFile(inbox, alpha + MailMessage("Bravo", "", "bravofern\n") +
                              MailMessage("Charlie", "", "charliereed\n"));
       },
       "at offset " + std::to_string(alpha.size() + strlen(kSeparator)) + " (",
       "bravofern",
       [&] {
         std::ofstream(inbox, std::ios::binary | std::ios::app)
             << MailMessage("Late", "", "latemailword\n");
       },
       {"alphamoss", "charliereed", "latemailword", "lanternfish"},
       1},
      {"Maildir",
       [&] {
         WriteFile(maildir + "/cur/m1:2,S", MaildirMessage("Delta", "deltaquill", "deltanote"));
         WriteFile(maildir + "/cur/m2:2,S", MaildirMessage("Echo", "echoshale", "echonote"));
         WriteFile(maildir + "/cur/m3:2,S", MaildirMessage("Foxtrot", "foxtrotdune", "foxnote"));
       },
       "/cur/m2:2,S",
       "echoshale",
       [&] { WriteFile(maildir + "/new/m4", MaildirMessage("Golf", "golfheath", "golfnote")); },
       {"deltaquill", "deltanote", "foxtrotdune", "golfheath", "golfnote"},
       2},
  };
  // One --crawl to its end, whatever its end.
  auto crawl = [](std::string* output) {
    static int n = 0;
    lumora::testing::Program program(
        {"TIV_BRINDO", "--crawl"},
        lumora::testing::TestRoot() + "/crash-crawl" + std::to_string(n++) + ".txt");
    const int code = program.started() ? program.Wait(180000) : -2;
    *output = program.Output();
    return code;
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.store);
    c.write();
    std::string output;
    ScopedEnv fault("LUMORA_CRAWL_ABORT_READING", c.place);
    EXPECT_EQ(crawl(&output), 128 + SIGABRT) << output;
    c.deliver();
    // Were the message not passed over, the fault would end this crawl too.
    EXPECT_EQ(crawl(&output), kExitDocumentsFailed) << output;
    EXPECT_NE(output.find(std::to_string(c.passed) + " documents could not be indexed"),
              std::string::npos)
        << output;
    for (const char* word : c.found) EXPECT_EQ(Matches(IndexDir(), word), 1) << word << output;
    EXPECT_EQ(Matches(IndexDir(), c.lost), 0) << output;
    CString base;
    GetRegValue(kProductRoot, "BasePath", base);
    const std::string log = lumora::testing::ReadWholeFile(base.str() + "/logs/TIV_BRINDO.LOG");
    EXPECT_NE(
        log.find("Passed over the message " + (c.place[0] == '/' ? maildir + c.place : c.place)),
        std::string::npos)
        << log;
  }
}

}  // namespace
}  // namespace brindo
