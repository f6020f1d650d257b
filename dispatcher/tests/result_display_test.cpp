// Result clicks end to end on a real socket: the server runs in the test
// over a real index of the file agent's documents and the result test
// agent's objects. The shell and quick viewer (xdg-open) and the launcher
// (TIV_RUN of the install folder) are recording scripts, so the tests see
// exactly what would have started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "agents/file/agent_registry.h"
#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "common/agent_contract.h"
#include "common/object_string.h"
#include "common/reg_helpers.h"
#include "dispatcher/ADisplayUrlResult.h"
#include "dispatcher/AHitHighlighter.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/ATagReplacer.h"
#include "dispatcher/CConnection.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CExternalConnection.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/page_io.h"
#include "dispatcher/search_links.h"
#include "dispatcher/strings.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/index_fixture.h"
#include "dispatcher/tests/launch_recorder.h"
#include "dispatcher/tests/result_agent.h"
#include "dispatcher/tests/test_engine.h"
#include "platform/controls/message_box.h"
#include "platform/files/dir_walk.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/shared_library.h"
#include "platform/net/tcp.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_open.h"
#include "platform/shell/show_copy.h"
#include "platform/testing/child_processes.h"
#include "platform/testing/test_root.h"
#include "platform/windows/person.h"

namespace {

using namespace dispatcher_test;
using file_agent::kFileAgentKey;
using file_agent::kIndexedExtensionsKey;
namespace fs = std::filesystem;

constexpr uint32_t kResultAgentType = 5;

std::string SmallTemplate() {
  return MakeTemplate(
      {{1, "<head1>"}, {7, "<footer7>"}, {14, "<offline>"}, {15, "<msg>\xc0</msg>"}});
}

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("127.0.0.1", 0);
  return l ? l->port() : 0;
}

std::string ObjectString(uint32_t type, const std::string& data) {
  std::string name = HandleName(data);
  CString text;
  ObjectToObjectString(type, reinterpret_cast<const OBJECT_HANDLE*>(name.data()), text);
  return text.str();
}

std::vector<std::vector<std::string>> Calls(const std::string& log) { return RecordedCalls(log); }

class ResultDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs_ = lumora::RealPath(MakeDocs());
    path_ = docs_ + "/my \"odd\" file.txt";
    WriteFile(path_, "plain text of a document");
    html_ = docs_ + "/page.htm";
    WriteFile(html_,
              "<html><head><title>t</title></head><body>An apple a day <a href='#end'>"
              "end</a></body></html>");
    // Recording opener first on PATH, recording launcher in the install folder.
    const std::string bin = lumora::testing::TestRoot() + "/fakebin";
    WriteRecordingScript(bin + "/xdg-open", OpenerLog(), false);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    Server().SetLocalSearchBackend(nullptr, nullptr);
    setenv("PATH", old_path_.c_str(), 1);
  }

  static std::string MakeDocs() {
    std::string d = lumora::testing::TestRoot() + "/docs";
    fs::create_directories(d);
    return d;
  }
  static std::string OpenerLog() { return lumora::testing::TestRoot() + "/opener.log"; }
  static std::string LauncherLog() { return lumora::testing::TestRoot() + "/launcher.log"; }

  // Settings, agents, the index of `docs` and the running server.
  void Start(std::vector<IndexedDoc> docs, bool result_agent_enabled = true,
             uint32_t highlight = 1) {
    InstallSettings(SmallTemplate(),
                    {{"Port", FreePort()}, {"Log", 1}, {"HitHighlight", highlight}});
    for (const char* lib : {"TIV_FILE.so", kResultAgentLibrary})
      fs::create_symlink(lumora::testing::BinDir() + "/" + lib, AppDir() + "/" + lib);
    WriteRecordingScript(AppDir() + "/TIV_RUN", LauncherLog(), true);
    SetRegValue(kFileAgentKey.c_str(), "DLL", CString("TIV_FILE.so"));
    SetRegValue(kFileAgentKey.c_str(), "Type", 0u);
    SetRegValue(kFileAgentKey.c_str(), "Enable", 1u);
    SetRegValue((kFileAgentKey + "\\Roots\\r1").c_str(), "Path", CString(docs_));
    SetRegValue(kIndexedExtensionsKey.c_str(), "txt", 1u);
    SetRegValue(kIndexedExtensionsKey.c_str(), "htm", 1u);
    RegisterResultAgent(kResultAgentType, kResultAgentLibrary, result_agent_enabled);
    BuildIndex(docs);
    Server().SetLocalSearchBackend(nullptr, nullptr);
    AListener::Options options;
    options.timeout_ms = 10000;
    ASSERT_EQ(DispatcherApp().StartServer(options), 0u);
    port_ = DispatcherApp().Port();
  }
  static IndexedDoc FileDoc(const std::string& path) {
    IndexedDoc d;
    d.name = HandleName(path + std::string(1, '\0'));
    d.title = path;
    d.location = path;
    d.text = "apple";
    d.agent = 0;
    return d;
  }
  static IndexedDoc AgentDoc(const std::string& name) {
    IndexedDoc d;
    d.name = HandleName(name);
    d.title = name;
    d.location = name;
    d.text = "apple";
    d.agent = kResultAgentType;
    return d;
  }
  static std::string FileOid(const std::string& path) {
    return ObjectString(0, path + std::string(1, '\0'));
  }

  std::string Get(const std::string& query, const std::string& headers = "") {
    return Send("GET /?" + query + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                "\r\n" + headers + "\r\n");
  }
  // The whole reply to the request head `head`.
  std::string Send(const std::string& head) {
    auto c = lumora::TcpConnection::Connect("127.0.0.1", port_, 3000);
    EXPECT_TRUE(c);
    if (!c) return "";
    c->SetTimeouts(60000, 5000);
    c->WriteAll(head);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = c->ReadSome(buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    return out;
  }
  static std::string Message(unsigned id) { return LoadDispatcherString(id).str(); }

  std::string docs_, path_, html_, old_path_;
  uint16_t port_ = 0;
};

// True once no child of this process named `name` is left, running or
// waiting to be reaped.
bool NoChildNamed(const std::string& name) {
  return lumora::testing::Eventually([&] {
    for (const auto& c : lumora::testing::ChildProcesses()) {
      if (c.name == name) return false;
    }
    return true;
  });
}

// A quick view's copy of `original`: its bytes under its name, alone in a
// private showing folder, readable by this user only.
void ExpectPrivateCopyOf(const std::vector<std::string>& call, const std::string& original) {
  ASSERT_EQ(call.size(), 1u);
  const fs::path copy(call[0]);
  EXPECT_EQ(copy.parent_path().parent_path(), fs::path(lumora::ShowingsFolder()));
  EXPECT_EQ(copy.filename(), fs::path(original).filename());
  EXPECT_EQ(ReadFile(copy.string()), ReadFile(original));
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(copy.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ResultDisplayTest, IndexedFileOpensInItsApplicationAndQuickViewerAsOneArgument) {
  Start({FileDoc(path_)});
  EXPECT_EQ(Get("req=r&svc=1&launch=app&oid=" + FileOid(path_)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 1; }));
  EXPECT_EQ(Calls(OpenerLog())[0], std::vector<std::string>{path_});

  // Quick view of the file agent's document shows a private copy of it.
  EXPECT_EQ(Get("req=r&svc=1&launch=quick&oid=" + FileOid(path_)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 2; }));
  ExpectPrivateCopyOf(Calls(OpenerLog())[1], path_);
  // Both openers are reaped once done: no zombie stays behind.
  EXPECT_TRUE(NoChildNamed("xdg-open"));
}

// A name beyond ASCII: the application gets the file's own path, and the
// quick viewer a copy under the file's own name, not its name as shown in
// the system's code page.
TEST_F(ResultDisplayTest, QuickViewOfAnAccentedNameKeepsItsRealName) {
  const std::string accented = docs_ + "/\xc3\xa9t\xc3\xa9.pdf";  // été.pdf in UTF-8
  WriteFile(accented, "%PDF-1.4 not really");
  Start({FileDoc(accented)});
  EXPECT_EQ(Get("req=r&svc=1&launch=quick&oid=" + FileOid(accented)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 1; }));
  ExpectPrivateCopyOf(Calls(OpenerLog())[0], accented);
  EXPECT_EQ(Get("req=r&svc=1&launch=app&oid=" + FileOid(accented)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 2; }));
  EXPECT_EQ(Calls(OpenerLog())[1], std::vector<std::string>{accented});
}

// The copy is named by the path the file was opened by, not by the name
// the kernel holds for it: that of the file a link leads to, or a name
// ending in " (deleted)" for a file replaced since.
TEST_F(ResultDisplayTest, QuickViewNamesTheCopyByThePathItOpened) {
  const std::string target = docs_ + "/store/blob.bin";
  WriteFile(target, "%PDF-1.4 reached through a link");
  const std::string link = docs_ + "/report.pdf";
  fs::create_symlink(target, link);
  Start({FileDoc(link)});
  EXPECT_EQ(Get("req=r&svc=1&launch=quick&oid=" + FileOid(link)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 1; }));
  ASSERT_EQ(Calls(OpenerLog())[0].size(), 1u);
  const fs::path copy = Calls(OpenerLog())[0][0];
  EXPECT_EQ(copy.filename(), "report.pdf");
  EXPECT_EQ(ReadFile(copy.string()), ReadFile(target));
}

// While a thread swaps the indexed file for a link to a file outside the
// roots and back, no quick view's copy ever holds the outside file: each
// view either copies the file it opened inside the roots or is refused.
TEST_F(ResultDisplayTest, QuickViewNeverCopiesAFileSwappedInThroughALink) {
  constexpr int kViews = 2000;
  const std::string outside = lumora::testing::TestRoot() + "/outside.txt";
  WriteFile(outside, "SECRET outside the roots");
  const std::string inside = docs_ + "/inside.txt";
  WriteFile(inside, "plain text of a document");
  const std::string link = docs_ + "/link.tmp";
  Start({FileDoc(path_)});
  // The recording opener reads what it is given, as a viewer would.
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> viewed;  // path, bytes; guarded by mu
  const lumora::ShellOpener old = lumora::SetShellOpener([&](const std::string& path) {
    std::string bytes = ReadFile(path);
    std::lock_guard<std::mutex> lock(mu);
    viewed.emplace_back(path, std::move(bytes));
    return true;
  });
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // rename(2) replaces the name at once: the name is always the file or
    // the link.
    fs::create_hard_link(inside, docs_ + "/file.tmp");
    while (!stop) {
      std::error_code ec;
      fs::create_symlink(outside, link, ec);
      fs::rename(link, path_, ec);
      fs::create_hard_link(inside, docs_ + "/file.tmp", ec);
      fs::rename(docs_ + "/file.tmp", path_, ec);
    }
  });
  struct Stop {
    std::atomic<bool>& stop;
    std::thread& thread;
    ~Stop() {
      stop = true;
      thread.join();
    }
  } stopper{stop, swapper};
  int shown = 0, refused = 0;
  const std::string query = "req=r&svc=1&launch=quick&oid=" + FileOid(path_);
  for (int i = 0; i < kViews; ++i) {
    const std::string reply = Get(query);
    if (reply == CConnection::kNoContentReply)
      ++shown;
    else if (reply.find(Message(kStrObjectNotFound)) != std::string::npos)
      ++refused;
    else
      ADD_FAILURE() << reply.substr(0, 200);
  }
  lumora::SetShellOpener(old);
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(viewed.size(), static_cast<size_t>(shown));
  for (const auto& [path, bytes] : viewed) {
    ASSERT_EQ(bytes, "plain text of a document") << path;
    // On a slow machine the views outlast the showings' age limit, and a
    // later view prunes the first copies; a copy still named holds the
    // same (a link left in its place would not).
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) continue;
    ASSERT_EQ(ReadFile(path), "plain text of a document") << path;
  }
  // Both sides of the swap were met.
  EXPECT_GT(shown, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(ResultDisplayTest, ObjectsNotInTheIndexMalformedOrCrossSiteStartNothing) {
  const std::string other = docs_ + "/other.txt";
  WriteFile(other, "not indexed");
  Start({FileDoc(path_), AgentDoc("tail")});
  struct Case {
    const char* what;
    std::string query;
    std::string headers;
    unsigned page;
  } cases[] = {
      {"file not indexed", "launch=app&oid=" + FileOid(other), "", kStrObjectNotFound},
      {"agent object not indexed", "launch=app&oid=" + ObjectString(kResultAgentType, "noapp"), "",
       kStrObjectNotFound},
      {"quick view, not indexed", "launch=quick&oid=" + FileOid(other), "", kStrObjectNotFound},
      {"short object string", "launch=app&oid=0000000010000000ABCD", "", kStrProcessingError},
      {"not hexadecimal", "launch=app&oid=zz", "", kStrProcessingError},
      {"cross-site", "launch=app&oid=" + FileOid(path_), "Sec-Fetch-Site: cross-site\r\n",
       kStrProcessingError},
      {"foreign origin", "launch=quick&oid=" + ObjectString(kResultAgentType, "tail"),
       "Origin: http://evil.example\r\n", kStrProcessingError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply = Get("req=r&svc=1&" + c.query, c.headers);
    EXPECT_NE(reply.find(Message(c.page)), std::string::npos) << reply;
  }
  // A last, valid request: its call is the only one that arrives.
  EXPECT_EQ(Get("req=r&launch=app&oid=" + FileOid(path_)), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 1; }));
  EXPECT_EQ(Calls(OpenerLog())[0], std::vector<std::string>{path_});
  EXPECT_FALSE(fs::exists(LauncherLog()));
  EXPECT_TRUE(lumora::ListFolder(lumora::ShowingsFolder()).empty());
}

int Status(const std::string& reply) {
  return reply.compare(0, 9, "HTTP/1.0 ") == 0 ? std::atoi(reply.c_str() + 9) : 0;
}

// Request heads that would open an indexed file, from another site or
// naming a second host: heads that end within the limit are refused as
// they are (a second Host line as a malformed head); longer ones are
// refused unread (431), even where the line that tells another site's
// request lies across the limit.
TEST_F(ResultDisplayTest, NoHostileHeadOpensAnythingWhateverItsLength) {
  Start({FileDoc(path_)});
  const std::string request = "GET /?req=r&launch=app&oid=" + FileOid(path_) + " HTTP/1.0\r\n";
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const std::string site = "Sec-Fetch-Site: cross-site\r\n";
  // `total` bytes in all, the Sec-Fetch-Site line starting at `site_at`.
  auto padded = [&](size_t total, size_t site_at) {
    std::string head = request + host + "X-Pad: ";
    head += std::string(site_at - head.size() - 2, 'p') + "\r\n" + site;
    if (head.size() + 2 < total)
      head += "X-More: " + std::string(total - head.size() - 12, 'm') + "\r\n";
    return head + "\r\n";
  };
  auto last = [&](size_t total) { return padded(total, total - 2 - site.size()); };
  struct Case {
    const char* what;
    std::string head;
    int status;
  } cases[] = {
      {"8,191 bytes", last(8191), 403},
      {"8,192 bytes", last(8192), 403},
      {"8,193 bytes", last(8193), 431},
      {"20,000 bytes, Sec-Fetch-Site across the limit", padded(20000, 8180), 431},
      {"foreign second Host", request + host + "Host: evil.example\r\n\r\n", 400},
      {"foreign first Host", request + "Host: evil.example\r\n" + host + "\r\n", 400},
      {"our Host twice", request + host + host + "\r\n", 400},
      {"an image of our own page",
       request + host +
           "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: "
           "image\r\n\r\n",
       403},
      {"our own page's script",
       request + host +
           "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: cors\r\nSec-Fetch-Dest: empty\r\n\r\n",
       403},
      {"a style sheet", request + host + "Sec-Fetch-Dest: style\r\n\r\n", 403},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply = Send(c.head);
    EXPECT_EQ(Status(reply), c.status) << reply.substr(0, 200);
  }
  // A last request, a person's click on our page: its call is the only one.
  EXPECT_EQ(Get("req=r&launch=app&oid=" + FileOid(path_),
                "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\n"
                "Sec-Fetch-Dest: document\r\n"),
            CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(OpenerLog()).size() == 1; }));
  EXPECT_EQ(Calls(OpenerLog())[0], std::vector<std::string>{path_});
}

TEST_F(ResultDisplayTest, FailuresGiveTheirPages) {
  const std::string gone = docs_ + "/gone.txt";
  const std::string outside = lumora::testing::TestRoot() + "/outside.txt";
  WriteFile(outside, "outside the agent's roots");
  Start({FileDoc(gone), FileDoc(outside), AgentDoc("tail")}, /*result_agent_enabled=*/false);
  struct Case {
    const char* what;
    std::string oid;
    unsigned page;
  } cases[] = {
      {"disabled agent", ObjectString(kResultAgentType, "tail"), kStrAgentDisabled},
      {"deleted file", FileOid(gone), kStrObjectNotFound},
      {"file outside the roots", FileOid(outside), kStrObjectNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string reply = Get("req=r&launch=app&oid=" + c.oid);
    EXPECT_NE(reply.find("<msg>" + Message(c.page) + "</msg>"), std::string::npos) << reply;
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_FALSE(fs::exists(LauncherLog()));
}

// A result request without an object string answers at once with the
// error page and opens no window, even while a person watches (when a box
// would wait for them).
TEST_F(ResultDisplayTest, ResultWithoutObjectIdAnswersAtOnceWithTheErrorPage) {
  Start({FileDoc(path_)});
  std::mutex mu;
  int boxes = 0;
  lumora::SetMessageBoxSink([&](const lumora::MessageBoxRecord&) {
    std::lock_guard<std::mutex> lock(mu);
    ++boxes;
  });
  lumora::SetPersonWatching(true);
  struct Restore {
    ~Restore() {
      lumora::SetPersonWatching(false);
      lumora::SetMessageBoxSink({});
    }
  } restore;
  for (const char* query : {"req=r&svc=1", "req=r&svc=1&launch=app", "req=r&oid=&launch=quick"}) {
    SCOPED_TRACE(query);
    const std::string reply = Get(query);
    EXPECT_NE(reply.find("<msg>" + Message(kStrProcessingError) + "</msg>"), std::string::npos)
        << reply;
  }
  std::lock_guard<std::mutex> lock(mu);
  EXPECT_EQ(boxes, 0);
  EXPECT_FALSE(fs::exists(OpenerLog()));
}

TEST_F(ResultDisplayTest, OtherAgentsResultInApplicationStartsTheLauncher) {
  Start({AgentDoc("tail")});
  const std::string oid = ObjectString(kResultAgentType, "tail");
  EXPECT_EQ(Get("req=r&launch=app&oid=" + oid), CConnection::kNoContentReply);
  ASSERT_TRUE(lumora::testing::Eventually([] { return Calls(LauncherLog()).size() == 1; }));
  EXPECT_EQ(Calls(LauncherLog())[0], (std::vector<std::string>{"TIV_RUN", oid}));
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_TRUE(NoChildNamed("TIV_RUN"));
}

// Another agent's object is copied, with the bytes that come with the end,
// into a showing folder of its own, and pruned as every copy made for
// showing: views past the age bound go when the next is made.
TEST_F(ResultDisplayTest, QuickViewCopiesOfOtherAgentsArePrunedAsEveryShowing) {
  Start({AgentDoc("tail")});
  std::vector<std::string> copies;
  for (size_t view = 1; view <= 3; ++view) {
    SCOPED_TRACE(view);
    EXPECT_EQ(Get("req=r&launch=quick&oid=" + ObjectString(kResultAgentType, "tail")),
              CConnection::kNoContentReply);
    ASSERT_TRUE(lumora::testing::Eventually([&] { return Calls(OpenerLog()).size() == view; }));
    ASSERT_EQ(Calls(OpenerLog())[view - 1].size(), 1u);
    const fs::path copy = Calls(OpenerLog())[view - 1][0];
    EXPECT_EQ(copy.parent_path().parent_path(), fs::path(lumora::ShowingsFolder()));
    EXPECT_EQ(ReadFile(copy.string()), TailObjectText());
    EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    copies.push_back(copy.string());
    const auto old =
        fs::file_time_type::clock::now() - lumora::kShowMaxAge - std::chrono::minutes(1);
    fs::last_write_time(copy, old);
    fs::last_write_time(copy.parent_path(), old);
  }
  EXPECT_FALSE(fs::exists(copies[0]));
  EXPECT_FALSE(fs::exists(copies[1]));
  EXPECT_TRUE(fs::exists(copies[2]));
}

// The MAPI agent over a Maildir of one message per attachment kind, as a
// mail reaches the person. Opening in the application runs the agent's
// run operation as the launcher does; quick view goes through the server.
class AttachmentKindsTest : public ResultDisplayTest {
 protected:
  struct Kind {
    const char* name;  // the attachment's file name
    const char* body;
    bool refused;
  };
  static constexpr uint32_t kMapiAgentType = 6;
  static constexpr Kind kKinds[] = {
      {"notes.txt", "plain words of a note", false},
      {"report.pdf", "%PDF-1.4 fake", false},
      {"forward.eml", "From: a@x\nSubject: fwd\n\nforwarded words", false},
      {"x.trovix", "launch request", true},
      {"run.sh", "echo run", true},
      {"evil.desktop", "[Desktop Entry]\nExec=evil", true},
      {"tool", "#!/bin/sh\necho tool", true},
      {"prog",
       "\x7f"
       "ELF binary",
       true},
      {"setup.EXE", "a program", true},
  };

  void SetUp() override {
    ResultDisplayTest::SetUp();
    const std::string maildir = lumora::testing::TestRoot() + "/Maildir";
    for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(maildir + "/" + sub);
    int n = 0;
    for (const Kind& k : kKinds) {
      WriteFile(maildir + "/cur/" + std::to_string(++n) + ".m:2,S",
                std::string("From: Ann <a@x>\nTo: Bob <b@x>\nSubject: Kind ") + k.name +
                    "\nDate: Tue, 14 Jul 1998 10:20:30 +0000\nMIME-Version: 1.0\n"
                    "Content-Type: multipart/mixed; boundary=\"B\"\n\n--B\nContent-Type: "
                    "text/plain\n\nSee attached.\n--B\nContent-Type: application/octet-stream\n"
                    "Content-Disposition: attachment; filename=\"" +
                    k.name + "\"\n\n" + k.body + "\n--B--\n");
    }
    // The user's mail profile "Mail" with the Maildir as its default store.
    HKEY store = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Mail\\Stores\\Main", 0,
                             nullptr, 0, KEY_ALL_ACCESS, nullptr, &store, nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(store, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(maildir.c_str()),
                  static_cast<DWORD>(maildir.size() + 1));
    const DWORD one = 1;
    RegSetValueEx(store, "Default", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(store);
    SetRegValue((std::string(kAgentsKey) + "\\File").c_str(), "IndexAll", 1u);
    const std::string key = std::string(kAgentsKey) + "\\MAPI";
    SetRegValue(key.c_str(), "DLL", CString("TIV_MAPI.so"));
    SetRegValue(key.c_str(), "Type", kMapiAgentType);
    SetRegValue(key.c_str(), "Enable", 1u);
    SetRegValue(key.c_str(), "Name", CString("MAPI"));
    fs::create_directories(AppDir());
    fs::create_symlink(lumora::testing::BinDir() + "/TIV_MAPI.so", AppDir() + "/TIV_MAPI.so");
    // The agent as the launcher loads it; the server loads the same library.
    std::string error;
    library_ = lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/TIV_MAPI.so", &error);
    ASSERT_TRUE(library_) << error;
    auto init = reinterpret_cast<InitAgentProc>(library_->Symbol("initAgent", &error));
    ASSERT_NE(init, nullptr) << error;
    AGENT_INIT_IN in{key.c_str(),    nullptr, "EN", kAgentInterfaceVersion,
                     kMapiAgentType, nullptr, 0};
    AGENT_INIT_OUT out{};
    ASSERT_EQ(init(&in, &out), 0);
    vectors_ = out.vectors;
    // Each attachment's handle, told by its bytes.
    HANDLE find = nullptr;
    uint32_t time = 0;
    for (int32_t rc = Next(&find, &time, true); rc == 0; rc = Next(&find, &time, false)) {
      void* object = nullptr;
      ASSERT_EQ(vectors_->read.openObject(&object, reinterpret_cast<OBJECT_HANDLE*>(handle_.data()),
                                          &time),
                0);
      std::string text;
      uint8_t piece[256];
      uint32_t read = 0;
      while (vectors_->read.readObject(object, piece, sizeof piece, &read) == 0)
        text.append(piece, piece + read);
      text.append(piece, piece + read);
      vectors_->read.closeObject(object);
      const std::string data(handle_.begin() + 4, handle_.end());
      for (const Kind& k : kKinds) {
        if (text.find(k.body) == 0) handles_[k.name] = data;
      }
    }
    vectors_->closeFindObjectHandle(find);
    ASSERT_EQ(handles_.size(), std::size(kKinds));
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> lock(mu_);
      boxes_.push_back(r.text);
    });
    old_opener_ = lumora::SetShellOpener([this](const std::string& path) {
      std::lock_guard<std::mutex> lock(mu_);
      opened_.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    lumora::SetShellOpener(old_opener_);
    lumora::SetMessageBoxSink({});
    ResultDisplayTest::TearDown();
    if (vectors_) vectors_->terminateAgent();
  }
  int32_t Next(HANDLE* find, uint32_t* time, bool first) {
    for (;;) {
      auto* h = reinterpret_cast<OBJECT_HANDLE*>(handle_.data());
      h->size = static_cast<uint32_t>(handle_.size() - 4);
      const int32_t rc = first ? vectors_->findFirstObjectHandle("", find, h, time)
                               : vectors_->findNextObjectHandle(*find, h, time);
      if (rc != ERROR_INSUFFICIENT_BUFFER) {
        if (rc == 0) handle_.resize(4 + h->size);
        return rc;
      }
      handle_.resize(4 + h->size);
    }
  }
  // The attachments' documents, as the index holds them.
  std::vector<IndexedDoc> Docs() const {
    std::vector<IndexedDoc> docs;
    for (const auto& [name, data] : handles_) {
      IndexedDoc d = AgentDoc(name);
      d.name = HandleName(data);
      d.agent = kMapiAgentType;
      docs.push_back(d);
    }
    return docs;
  }
  // Runs the agent's run operation on attachment `name`; the box it showed
  // ("" for none) and whether the attachment itself went to the opener.
  std::pair<std::string, bool> OpenInApplication(const std::string& name) {
    std::string data = HandleName(handles_.at(name));
    {
      std::lock_guard<std::mutex> lock(mu_);
      boxes_.clear();
      opened_.clear();
    }
    EXPECT_EQ(vectors_->RunObject(reinterpret_cast<OBJECT_HANDLE*>(data.data())), 0);
    std::lock_guard<std::mutex> lock(mu_);
    bool attachment = false;
    for (const std::string& path : opened_) attachment |= fs::path(path).filename() == name;
    EXPECT_LE(boxes_.size(), 1u);
    return {boxes_.empty() ? "" : boxes_[0], attachment};
  }
  // Quick view of attachment `name`: the page's message ("" for 204) and
  // the copy the opener got ("" for none).
  std::pair<std::string, std::string> QuickView(const std::string& name) {
    {
      std::lock_guard<std::mutex> lock(mu_);
      opened_.clear();
    }
    const std::string reply =
        Get("req=r&launch=quick&oid=" + ObjectString(kMapiAgentType, handles_.at(name)));
    std::string message;
    if (reply != CConnection::kNoContentReply) {
      const size_t begin = reply.find("<msg>"), end = reply.find("</msg>");
      EXPECT_NE(end, std::string::npos) << reply;
      if (end != std::string::npos) message = reply.substr(begin + 5, end - begin - 5);
    }
    std::lock_guard<std::mutex> lock(mu_);
    EXPECT_LE(opened_.size(), 1u);
    return {message, opened_.empty() ? "" : opened_[0]};
  }

  std::optional<lumora::SharedLibrary> library_;
  AGENT_VECTORS* vectors_ = nullptr;
  std::vector<uint8_t> handle_ = std::vector<uint8_t>(4 + 4096);
  std::map<std::string, std::string> handles_;
  lumora::ShellOpener old_opener_;
  std::mutex mu_;
  std::vector<std::string> boxes_;   // guarded by mu_
  std::vector<std::string> opened_;  // guarded by mu_
};

// What opening an attachment in its application refuses, quick view
// refuses too, with the same message; what it opens, quick view shows.
TEST_F(AttachmentKindsTest, QuickViewRefusesWhatOpeningRefusesWithTheSameMessage) {
  Start(Docs());
  constexpr char kSavedAs[] = "It was saved as ";
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.name);
    const auto [box, opened] = OpenInApplication(k.name);
    const auto [page, copy] = QuickView(k.name);
    EXPECT_EQ(!box.empty(), k.refused) << box;
    EXPECT_EQ(opened, !k.refused);
    EXPECT_EQ(!page.empty(), k.refused) << page;
    EXPECT_EQ(copy.empty(), k.refused) << copy;
    if (k.refused) {
      // One message; each names the file it saved, which holds the
      // attachment and went to no opener.
      const size_t box_at = box.find(kSavedAs), page_at = page.find(kSavedAs);
      ASSERT_NE(box_at, std::string::npos);
      ASSERT_NE(page_at, std::string::npos);
      EXPECT_EQ(page.substr(0, page_at), box.substr(0, box_at));
      EXPECT_EQ(ReadFile(page.substr(page_at + std::strlen(kSavedAs))), k.body);
    } else {
      EXPECT_EQ(ReadFile(copy), k.body);
    }
  }
}

class ShowUrlTest : public ResultDisplayTest {
 protected:
  std::string Show(const std::string& url) {
    return Get("req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(url));
  }
  static std::string CCgiTextEncode(const std::string& url) {
    std::string out;
    const char* hex = "0123456789ABCDEF";
    for (unsigned char c : url) {
      if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }
  // What the server writes for a page shown at `url`, the query "apple".
  static std::string Expected(const std::string& url, const std::string& page, bool highlight,
                              const std::string& query) {
    std::string rewritten =
        ADisplayUrlResult::RewriteInPageAnchors(Server(), CString(page), query).str();
    std::string body = CExternalConnection::MakeBaseTag(CString(url)).str();
    if (!highlight) return body + rewritten;
    StringSink sink;
    AHitHighlighter(Server(), sink, 1, "apple", "", CString(rewritten));
    return body + sink.text;
  }
};

// Shown results and tagged pages: sandboxed, no forms, their address sent
// nowhere.
constexpr char kShownHeader[] =
    "HTTP/1.0 200 OK \r\nServer: Lumora Trovix Dispatcher\r\nContent-Type: text/html; "
    "charset=windows-1252\r\nContent-Security-Policy: script-src 'none'; object-src 'none'; "
    "frame-ancestors 'self'; sandbox\r\nReferrer-Policy: no-referrer\r\n"
    "X-Content-Type-Options: nosniff\r\nPragma: no-cache\r\nExpires: 0\r\n\r\n";

TEST_F(ShowUrlTest, OnlyWebAddressesAndIndexedFilesAreShown) {
  const std::string unindexed = docs_ + "/unindexed.htm";
  WriteFile(unindexed, "<html><body>apple</body></html>");
  Start({FileDoc(html_), FileDoc(docs_ + "/missing.htm")});
  for (const std::string& url : std::vector<std::string>{
           "file://" + docs_ + "/missing.htm", "file://" + docs_ + "/nowhere.htm",
           "file://" + unindexed, "ftp://127.0.0.1/x", "gopher://x", "javascript:alert(1)"}) {
    SCOPED_TRACE(url);
    std::string reply = Show(url);
    EXPECT_NE(reply.find(std::string("<msg>") + kMissingFileText + "</msg>"), std::string::npos)
        << reply;
  }
}

// Files of the index outside the file agent's roots (indexed through a
// link before links were checked, or replaced by a link since) are neither
// shown nor opened, whichever path names them; a link within the root
// still shows its file.
TEST_F(ShowUrlTest, FilesOutsideTheRootsAreNeitherShownNorOpened) {
  const std::string outside = lumora::testing::TestRoot() + "/outside";
  WriteFile(outside + "/secret.htm", "<p>apple zanzibarite</p>");
  fs::create_symlink(outside, docs_ + "/etclink");
  fs::create_symlink(outside + "/secret.htm", docs_ + "/out-link.htm");
  fs::create_symlink("page.htm", docs_ + "/in-link.htm");
  const std::vector<std::string> out_paths = {
      lumora::RealPath(outside) + "/secret.htm", docs_ + "/etclink/secret.htm",
      docs_ + "/out-link.htm", docs_ + "/../outside/secret.htm"};
  std::vector<IndexedDoc> docs = {FileDoc(docs_ + "/in-link.htm")};
  for (const std::string& p : out_paths) docs.push_back(FileDoc(p));
  Start(docs);
  for (const std::string& p : out_paths) {
    SCOPED_TRACE(p);
    std::string reply = Show("file://" + p);
    EXPECT_NE(reply.find(std::string("<msg>") + kMissingFileText + "</msg>"), std::string::npos)
        << reply;
    EXPECT_EQ(reply.find("zanzibarite"), std::string::npos) << reply;
    reply = Get("req=r&launch=quick&oid=" + FileOid(p));
    EXPECT_NE(reply.find("<msg>" + Message(kStrObjectNotFound) + "</msg>"), std::string::npos)
        << reply;
    // Refused by the agent as no longer its file: answered as a missing one.
    reply = Get("req=r&launch=app&oid=" + FileOid(p));
    EXPECT_EQ(Status(reply), 404) << reply;
    EXPECT_NE(reply.find("<msg>" + Message(kStrObjectNotFound) + "</msg>"), std::string::npos)
        << reply;
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  const std::string url = "file://" + docs_ + "/in-link.htm";
  const std::string query = "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(url);
  EXPECT_EQ(Show(url), kShownHeader + Expected(url, ReadFile(html_), true, query));
}

// An indexed file swapped back and forth for a link to a file outside the
// roots while it is asked for: the file is checked as opened and read from
// that handle, so the outside file's content never appears.
TEST_F(ShowUrlTest, AFileSwappedForALinkOutsideIsNeverShown) {
  const std::string outside = lumora::testing::TestRoot() + "/outside/secret.htm";
  WriteFile(outside, "<p>zanzibarite</p>");
  const std::string inside = docs_ + "/inside.htm";
  WriteFile(inside, "<p>apple inside</p>");
  const std::string swapped = docs_ + "/swapped.htm";
  fs::create_hard_link(inside, swapped);
  Start({FileDoc(swapped)}, true, /*highlight=*/0);
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Each rename puts the file or the link in place in one step.
    const std::string file_copy = docs_ + "/file-copy", link_copy = docs_ + "/link-copy";
    std::error_code ec;
    while (!stop) {
      fs::create_symlink(outside, link_copy, ec);
      fs::rename(link_copy, swapped, ec);
      fs::create_hard_link(inside, file_copy, ec);
      fs::rename(file_copy, swapped, ec);
    }
  });
  std::atomic<int> shown{0}, leaked{0};
  std::vector<std::thread> clients;
  for (int t = 0; t < 4; ++t) {
    clients.emplace_back([&] {
      for (int i = 0; i < 2500; ++i) {
        const std::string reply = Show("file://" + swapped);
        if (reply.find("zanzibarite") != std::string::npos) ++leaked;
        if (reply.find("apple inside") != std::string::npos) ++shown;
      }
    });
  }
  for (std::thread& c : clients) c.join();
  stop = true;
  swapper.join();
  EXPECT_EQ(leaked.load(), 0);
  EXPECT_GT(shown.load(), 0);
}

TEST_F(ShowUrlTest, IndexedHtmlFileIsShownHighlightedUnderTheFetchedPagePolicy) {
  Start({FileDoc(html_)});
  const std::string url = "file://" + html_;
  const std::string page = ReadFile(html_);
  const std::string query = "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(url);
  std::string reply = Show(url);
  EXPECT_EQ(reply, kShownHeader + Expected(url, page, true, query));
  EXPECT_NE(reply.find(AHtml::ServerUrl(Server()).str() + AHtml::HtmlEscape(query).str() + "#end'"),
            std::string::npos);
  EXPECT_NE(reply.find("apple</"), std::string::npos);
}

TEST_F(ShowUrlTest, WithHighlightOffThePageComesUnchangedAfterTheBaseTag) {
  Start({FileDoc(html_)}, true, /*highlight=*/0);
  const std::string url = "file://" + html_;
  const std::string page = "<p>An apple</p>";  // no anchors: byte for byte
  WriteFile(html_, page);
  EXPECT_EQ(Show(url), kShownHeader + CExternalConnection::MakeBaseTag(CString(url)).str() + page);
}

TEST_F(ShowUrlTest, LoopbackEnginePageIsHighlightedAndA404GivesTheStatusMessageOnly) {
  const std::string page =
      "<html><head><title>apple</title></head><body><script>var apple;</script>apple pie "
      "<a title=\"href=#no\" href = \"#yes\">x</a></body></html>";
  TestEngine engine([&](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    if (head.find("GET /missing") == 0)
      TestEngine::SendPage(c, "gone", "text/html", 404);
    else
      TestEngine::SendPage(c, page);
  });
  Start({});
  const std::string url = "http://127.0.0.1:" + std::to_string(engine.port()) + "/page.htm";
  const std::string query = "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(url);
  EXPECT_EQ(Show(url), kShownHeader + Expected(url, page, true, query));

  std::string missing = "http://127.0.0.1:" + std::to_string(engine.port()) + "/missing";
  std::string reply = Show(missing);
  AHtml status(Server());
  status.AddMessage(kStrStatusCode, "404");
  EXPECT_EQ(reply, kShownHeader + status.TakeText().str());
}

// A click on a result link of an engine's page (sandboxed, so another
// site's request) shows the web address that the server signed into it,
// as the person's own click would. Nothing else from another site is
// served: no address without its own signature, no signed link that is
// not a navigation, no file however it is signed, no launch beside a
// signed address.
TEST_F(ShowUrlTest, AnotherSiteShowsOnlyWebAddressesThatTheServerSigned) {
  const std::string page = "<html><head><title>t</title></head><body>apple pie</body></html>";
  TestEngine engine([&](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, page);
  });
  Start({FileDoc(path_), FileDoc(html_)});
  const std::string url = "http://127.0.0.1:" + std::to_string(engine.port()) + "/page.htm";
  const std::string file = "file://" + html_;
  auto sign = [](const std::string& address) { return Server().LinkKey().Sign(address); };
  auto query = [](const std::string& address, const std::string& signature) {
    return "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(address) + "&sig=" + signature;
  };
  const std::string click = "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n";
  std::string altered = sign(url);
  altered[0] = altered[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    std::string query, headers;
    bool shown;
  } cases[] = {
      {"signed", query(url, sign(url)), click, true},
      {"signed, from a foreign origin", query(url, sign(url)),
       "Origin: null\r\nReferer: http://evil.example/\r\n", true},
      {"signed, with a launch beside it",
       query(url, sign(url)) + "&launch=app&oid=" + FileOid(path_), click, true},
      {"not signed", "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(url), click, false},
      {"signature altered", query(url, altered), click, false},
      {"signature of another address", query(url + "?x", sign(url)), click, false},
      {"signature cut short", query(url, sign(url).substr(1)), click, false},
      {"signed, as an image", query(url, sign(url)),
       "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: no-cors\r\nSec-Fetch-Dest: image\r\n", false},
      {"a file, signed", query(file, sign(file)), click, false},
      {"a launch, signed", "req=r&launch=app&oid=" + FileOid(path_) + "&sig=" + sign(path_), click,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string reply = Get(c.query, c.headers);
    if (c.shown) {
      EXPECT_EQ(reply, kShownHeader + Expected(url, page, true, c.query));
    } else {
      EXPECT_EQ(Status(reply), 403) << reply;
      EXPECT_EQ(reply.find("apple pie"), std::string::npos);
    }
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_FALSE(fs::exists(LauncherLog()));
}

// Addresses of this machine, however written, are never signed into an
// engine's page, and are shown neither for another site's signed link nor
// for the person's own click; addresses of other machines are signed.
TEST_F(ShowUrlTest, LoopbackAddressesAreNeitherSignedNorShown) {
  Start({FileDoc(path_)});
  const std::string p = std::to_string(port_);
  const std::string launch = "/?req=r&launch=app&oid=" + FileOid(path_);
  const struct {
    std::string url;
    bool signed_;
  } cases[] = {
      {"http://localhost:" + p + launch, false},
      {"http://127.0.0.1:" + p + "/?req=r&launch=quick&oid=" + FileOid(path_), false},
      {"HTTP://127.0.0.1:" + p + launch, false},
      {"hTTpS://LOCALHOST" + launch, false},
      {"http://localhost.:" + p + launch, false},
      {"http://app.localhost" + launch, false},
      {"http://127.1.2.3:8080/", false},
      {"http://127.1/", false},
      {"http://[::1]:" + p + launch, false},
      {"http://[0:0:0:0:0:0:0:1]/", false},
      {"http://[::ffff:127.0.0.1]:" + p + launch, false},
      {"http://[::]/", false},
      {"http://0.0.0.0:" + p + launch, false},
      {"http://0/", false},
      {"http://2130706433:" + p + launch, false},
      {"http://0x7f000001:" + p + launch, false},
      {"http://0x7f.1:" + p + launch, false},
      {"http://0177.0.0.1:" + p + launch, false},
      {"http://017700000001/", false},
      {"http://user@127.0.0.1:" + p + launch, false},
      {"http://%6c%6fcalhost:" + p + launch, false},
      {"http://127.0.0.1@", false},  // unreadable: never signed on a guess
      {"http://example.com/", true},
      {"https://www.example.org/page?q=a&x=1", true},
      {"HTTP://EXAMPLE.COM/", true},
      {"http://127.0.0.1.example.com/", true},
      {"http://198.51.100.7:" + p + "/", true},
  };
  CRequestParser request(Server(), CString("req=s&pg=q&q=apple&svc=1"));
  const std::string click = "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string anchor =
        RewriteResultAnchor(request, CString("<a href=\"" + c.url + "\">"), 1).str();
    EXPECT_EQ(anchor.find("&amp;sig=") != std::string::npos, c.signed_) << anchor;
    if (c.signed_) continue;
    // Not shown: another site's link with the signature the key would
    // give, nor the person's own click.
    const std::string query = "req=r&svc=1&q=apple&pg=q&url=" + CCgiTextEncode(c.url);
    EXPECT_EQ(Status(Get(query + "&sig=" + Server().LinkKey().Sign(c.url), click)), 403);
    EXPECT_NE(Show(c.url).find(std::string("<msg>") + kMissingFileText + "</msg>"),
              std::string::npos);
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_FALSE(fs::exists(LauncherLog()));
}

// An engine, or anyone on the plain-http path to it, answers with
// redirects back to this server: to a launch (by name, by number, in
// numeric forms, through a chain) or to this server's own search (a loop).
// Whether the server fetches it as results, as a default page or as a
// shown page, it never connects to itself: nothing is launched, the server
// sees none of its own requests, and it goes on answering searches.
TEST_F(ShowUrlTest, RedirectsToThisServerAreNeverFollowed) {
  std::vector<std::string> targets;
  std::mutex targets_mu;
  TestEngine engine([&](TestEngine&, const std::string& head, lumora::TcpConnection& c) {
    const size_t at = head.find("GET /r/");
    if (at != 0) {
      TestEngine::SendPage(c, "<html><body>engine ok</body></html>");
      return;
    }
    std::string location;
    {
      std::lock_guard<std::mutex> lock(targets_mu);
      location = targets.at(static_cast<size_t>(std::atoi(head.c_str() + 7)));
    }
    c.WriteAll("HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
  });
  Start({FileDoc(path_)});
  const std::string e = std::to_string(engine.port()), p = std::to_string(port_);
  ASearchService* space = nullptr;  // owned by the tree
  const uint32_t web = Server().Config().WithTree([&](AFolderTree& tree) {
    tree.Flush(1);
    space = new ASearchService("Engine", 1005);
    space->Type(kServiceWeb);
    space->HostServer() = "127.0.0.1";
    space->HostPort(engine.port());
    tree.Add(space, 0);
    tree.AutoActivate();
    return space->LINKIndex();
  });
  const std::string launch = "/?req=r&launch=app&oid=" + FileOid(path_);
  {
    std::lock_guard<std::mutex> lock(targets_mu);
    targets = {"http://localhost:" + p + launch,
               "http://127.0.0.1:" + p + launch,
               "http://2130706433:" + p + launch,
               "http://0x7f.1:" + p + "/?req=r&launch=quick&oid=" + FileOid(path_),
               "http://[::ffff:127.0.0.1]:" + p + launch,
               "http://127.0.0.1:" + e + "/r/6",  // a chain: the engine, then the server
               "HTTP://LOCALHOST:" + p + launch,
               "http://127.0.0.1:" + p + "/?req=s&pg=q&q=loop&svc=" + std::to_string(web)};
  }
  auto set_space = [&](const std::string& script, const std::string& page) {
    Server().Config().WithTree([&](AFolderTree&) {
      space->HostScript() = CString(script);
      space->DefaultPage() = CString(page);
      return 0;
    });
  };
  for (size_t i = 0; i < targets.size(); ++i) {
    SCOPED_TRACE(targets[i]);
    const std::string hop = "/r/" + std::to_string(i);
    set_space(hop, "127.0.0.1:" + e + hop);
    const size_t asked = engine.Requests().size();
    EXPECT_EQ(Get("req=s&pg=q&q=apple&svc=" + std::to_string(web)).find("engine ok"),
              std::string::npos);
    EXPECT_EQ(Get("req=d&svc=" + std::to_string(web)).find("engine ok"), std::string::npos);
    EXPECT_EQ(Status(Show("http://127.0.0.1:" + e + hop)), 502);
    // Each fetch reached the engine once (twice through the chain), never more.
    EXPECT_EQ(engine.Requests().size() - asked, i == 5 ? 6u : 3u);
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_FALSE(fs::exists(LauncherLog()));
  const std::string log = ReadFile(DataDir() + "/logs/Dispatcher.log");
  EXPECT_EQ(log.find("own fetching"), std::string::npos);
  EXPECT_NE(log.find("Refused to fetch http://127.0.0.1:" + e + "/r/1: it leads to this machine"),
            std::string::npos);

  // Searches are answered as ever.
  set_space("/ok", "127.0.0.1:" + e + "/ok");
  const auto started = std::chrono::steady_clock::now();
  const std::string reply = Get("req=s&pg=q&q=apple&svc=" + std::to_string(web));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - started)
                      .count();
  EXPECT_NE(reply.find("engine ok"), std::string::npos) << reply;
  RecordProperty("search_after_redirects_ms", static_cast<int>(ms));
  std::printf("search after the redirects answered in %lld ms\n", static_cast<long long>(ms));
}

TEST_F(ShowUrlTest, FetchOfATaggedPageGivesTheTagReplacersOutput) {
  const std::string page =
      "<html><body>\n<!-- TIV begincut -->secret<!-- TIV endcut -->\nkept line\n\n"
      "<!-- TIV 1 --><a href=\"x\">r</a><!-- TIV end -->\n</body></html>\n";
  TestEngine engine([&](TestEngine&, const std::string&, lumora::TcpConnection& c) {
    TestEngine::SendPage(c, page);
  });
  Start({});
  const std::string url = "http://127.0.0.1:" + std::to_string(engine.port()) + "/t.htm";
  StringLineSource lines(page);
  ATagReplacer replacer(Server(), lines, nullptr);
  EXPECT_EQ(Get("req=o&url=" + CCgiTextEncode(url)),
            kShownHeader + CExternalConnection::MakeBaseTag(CString(url)).str() +
                replacer.Output().str());
  // A file is never fetched this way.
  std::string reply = Get("req=o&url=" + CCgiTextEncode("file://" + html_));
  EXPECT_EQ(reply.find("<html><head><title>t"), std::string::npos);
}

TEST(RewriteInPageAnchors, PointsInPageAnchorsAtTheLocalServer) {
  InstallSettings(SmallTemplate(), {{"Port", 7654}});
  const std::string s = AHtml::ServerUrl(Server()).str() + "q=a";
  struct Case {
    std::string page, expected;
  } cases[] = {
      {"x<A HREF=\"#top\">", "x<A HREF=\"" + s + "#top\">"},
      {"x<a href='#top' >", "x<a href='" + s + "#top' >"},
      {"x<a href = # >", "x<a href = " + s + "# >"},
      {"x<a title=\"href=#no\" href=\"#yes\">", "x<a title=\"href=#no\" href=\"" + s + "#yes\">"},
      {"x<a href=\"page.htm#top\">", "x<a href=\"page.htm#top\">"},
      {"x<abbr href=\"#top\">", "x<abbr href=\"#top\">"},
      {"<a href=\"#first\">", "<a href=\"#first\">"},  // from the second character
      {"x<a href=\"#open", "x<a href=\"#open"},        // no end of tag
      {"x<a name=\"n\">y<a href=#b>z", "x<a name=\"n\">y<a href=" + s + "#b>z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(ADisplayUrlResult::RewriteInPageAnchors(Server(), CString(c.page), "q=a").str(),
              c.expected);
  }
  // A query cannot end the attribute it is put in, whatever its quotes.
  EXPECT_EQ(ADisplayUrlResult::RewriteInPageAnchors(Server(), "x<a href='#t'>", "q='\"<").str(),
            "x<a href='" + AHtml::ServerUrl(Server()).str() + "q=&#39;&quot;&lt;#t'>");
}

}  // namespace
