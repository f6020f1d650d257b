// The server's start-up steps (default browser, agents and field lists,
// proxy, a start while another process serves), UpdateLoadedAgents, the
// quick viewer's temporary copies and the request files of offline pages.
#include "dispatcher/AUseDispatcher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "dispatcher/ALocalSearch.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/request_file.h"
#include "dispatcher/search_request.h"
#include "dispatcher/temp_copies.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "dispatcher/tests/result_agent.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

using namespace dispatcher_test;
namespace fs = std::filesystem;

constexpr char kHttpHandlerKey[] = "Software\\Classes\\http\\shell\\open\\ddeexec\\Application";

uint16_t FreePort() {
  auto l = lumora::TcpListener::Listen("0.0.0.0", 0);
  return l ? l->port() : 0;
}

class AUseDispatcherTest : public ::testing::Test {
 protected:
  void Start(std::map<std::string, uint32_t> dwords = {}) {
    dwords.emplace("Port", FreePort());
    InstallSettings(ShippedTemplate(), dwords);
    tree_ = BuildTree();
    ASSERT_EQ(DispatcherApp().StartServer(), 0u);
  }
  void TearDown() override {
    DispatcherApp().StopServer();
    Server().SetLocalSearchBackend(nullptr, nullptr);
  }
  Tree tree_;
};

TEST_F(AUseDispatcherTest, DefaultBrowserSetsTheBrowserKind) {
  struct Case {
    const char* handler;
    int kind;
  } cases[] = {{"netscape", 1}, {"NSShell", 1}, {"iexplore", 2}, {"opera", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    SetRegValue(kHttpHandlerKey, "", CString(c.handler));
    Server().Config().SetCurrentBrowser(3, "test");
    Start();
    EXPECT_EQ(Server().Config().CurrentBrowser(), c.kind);
    DispatcherApp().StopServer();
  }
}

// The proxy in force at start, manual or not, is handed over to the web
// fetches; one that is set but not in use is not.
TEST_F(AUseDispatcherTest, OnlyTheProxyInForceIsHandedOverAtStart) {
  struct Case {
    const char* name;
    std::map<std::string, uint32_t> dwords;
    const char* url;
    const char* no_proxy;
  } cases[] = {
      {"manual in use",
       {{"ManualProxy", 1}, {"ManualUseProxy", 1}},
       "manual.example:8080",
       "manual.local"},
      {"manual set but unused",
       {{"ManualProxy", 1}, {"ManualUseProxy", 0}, {"UseProxy", 1}},
       "",
       ""},
      {"automatic in use",
       {{"ManualProxy", 0}, {"ManualUseProxy", 1}, {"UseProxy", 1}},
       "auto.example:3128",
       "auto.local"},
      {"automatic set but unused", {{"ManualProxy", 0}, {"UseProxy", 0}}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegValue(kDispatcherKey, "ManualProxyURL", CString("manual.example:8080"));
    SetRegValue(kDispatcherKey, "ManualNoProxyList", CString("manual.local"));
    SetRegValue(kDispatcherKey, "ProxyURL", CString("auto.example:3128"));
    SetRegValue(kDispatcherKey, "NoProxyList", CString("auto.local"));
    Start(c.dwords);
    EXPECT_EQ(Server().Config().WebProxyURL().str(), c.url);
    EXPECT_EQ(Server().Config().WebNoProxyList().str(), c.no_proxy);
    DispatcherApp().StopServer();
  }
}

// While another process serves (it holds the run mutex), a start answers 2
// and takes nothing over: no listener, no running control window, no
// published port. Once that process has gone, a start takes the server.
TEST_F(AUseDispatcherTest, StartAnswersTwoWhileAnotherProcessHoldsTheRunMutex) {
  InstallSettings(ShippedTemplate(), {{"Port", FreePort()}});
  tree_ = BuildTree();
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    // Taken as a running server takes it (the name may exist already).
    HANDLE m = CreateMutex(nullptr, FALSE, "LMS_Dispatcher_Run_Mutex");
    char c = m != nullptr && WaitForSingleObject(m, 5000) == WAIT_OBJECT_0 ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // Held until the test has tried to start.
    _exit(read(done[0], &c, 1) == 1 ? 0 : 2);
  }
  char held = 0;
  ASSERT_EQ(read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  AUseDispatcher::SetServerHost(true);
  unsigned second = 0;
  {
    AUseDispatcher use;
    second = use.Start();
    EXPECT_FALSE(DispatcherApp().MutexHeld());
    EXPECT_EQ(FindWindow(nullptr, "Running Dispatcher Update Window"), 0u);
    EXPECT_EQ(AUseDispatcher::PublishedPort(), 0);
  }
  EXPECT_EQ(second, 2u);
  char c = 'x';
  ASSERT_EQ(write(done[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
  {
    AUseDispatcher use;
    EXPECT_EQ(use.Start(), 0u);
    EXPECT_TRUE(DispatcherApp().MutexHeld());
    EXPECT_NE(AUseDispatcher::PublishedPort(), 0);
  }
  AUseDispatcher::SetServerHost(false);
}

// A start that fails lets the run mutex go, as a stop does, so that
// another process, or a later start, may serve.
TEST_F(AUseDispatcherTest, AFailedStartLetsTheRunMutexGo) {
  InstallSettings(ShippedTemplate(), {{"Port", FreePort()}});
  tree_ = BuildTree();
  AListener::Options unusable;
  unusable.address = "256.0.0.1";
  EXPECT_EQ(DispatcherApp().StartServer(unusable), 3u);
  EXPECT_FALSE(DispatcherApp().MutexHeld());
  EXPECT_FALSE(DispatcherApp().Started());
  const pid_t other = fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    HANDLE m = CreateMutex(nullptr, FALSE, "LMS_Dispatcher_Run_Mutex");
    _exit(m != nullptr && WaitForSingleObject(m, 0) == WAIT_OBJECT_0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(other, &status, 0), other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(DispatcherApp().StartServer(), 0u);
  EXPECT_TRUE(DispatcherApp().MutexHeld());
}

// Other processes learn the bound port, not the setting: the server
// publishes it while it serves, and only a live server's record counts.
TEST_F(AUseDispatcherTest, OtherProcessesReadTheBoundPortWhileTheServerRuns) {
  auto taken = lumora::TcpListener::Listen("127.0.0.1", 0);
  ASSERT_TRUE(taken);
  const uint16_t configured = taken->port();
  InstallSettings(ShippedTemplate(), {{"Port", configured}});
  tree_ = BuildTree();
  ASSERT_EQ(DispatcherApp().StartServer(), 0u);
  // (A temporary AUseDispatcher would stop the server as it goes.)
  const uint16_t bound = DispatcherApp().Port();
  EXPECT_NE(bound, configured);
  EXPECT_EQ(AUseDispatcher::PublishedPort(), bound);
  DispatcherApp().StopServer();
  // The next start tries the port it had first, though the configured one
  // is free again: a bookmarked search address keeps reaching the server.
  uint32_t stored = 0;
  EXPECT_TRUE(GetRegValue(kDispatcherKey, "Port", &stored));
  EXPECT_EQ(stored, bound);
  taken.reset();
  Server().Config().Load();
  ASSERT_EQ(DispatcherApp().StartServer(), 0u);
  EXPECT_EQ(DispatcherApp().Port(), bound);
  DispatcherApp().StopServer();
  EXPECT_EQ(AUseDispatcher::PublishedPort(), 0);
  // Without a live record: the port of the settings.
  const uint16_t fallback = Server().Config().Port();
  EXPECT_EQ(AUseDispatcher().GetPort(), fallback);

  // Records as another server leaves them: alive, killed, or garbled.
  const std::string file = lumora::InstallationRuntimePath("dispatcher.port");
  struct Case {
    std::string record;
    uint16_t port;
  } cases[] = {
      {"7655 " + std::to_string(getpid()) + "\n", 7655},
      {"7655 999999999\n", fallback},
      {"70000 " + std::to_string(getpid()) + "\n", fallback},
      {"port\n", fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    std::ofstream(file, std::ios::trunc) << c.record;
    EXPECT_EQ(AUseDispatcher().GetPort(), c.port);
  }
  fs::remove(file);
}

// A process that only holds the library (the bar) follows a change of the
// stored tree once it is told, as the running server does.
TEST_F(AUseDispatcherTest, AnotherProcessHoldingTheLibraryFollowsTheStoredTree) {
  InstallSettings(MakeTemplate({}));
  tree_ = BuildTree();
  ASSERT_EQ(Server().Config().SaveTree(AFolderTree::kValueName), 1);
  const std::string report = lumora::testing::TestRoot() + "/active.txt";
  // Window handles are unique within one runtime folder. Windows that this
  // process made for earlier tests' roots keep theirs; one made here first
  // moves this root's numbering past them, so the other process's window
  // is not taken for one of this process's.
  const HWND spacer = lumora::CreateWindowWithHandler("Spacer", "", 0, 0, 0, nullptr);
  std::optional<lumora::Process> follower = lumora::Process::Start(
      {lumora::testing::BinDir() + "/tree_follower", std::to_string(tree_.local), report});
  ASSERT_TRUE(follower);
  lumora::testing::ProcessGuard end_follower(*follower);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return ReadFile(report) == "1"; }));

  Server().Config().WithTree(
      [&](AFolderTree& tree) { return tree.FindIndex(tree_.local)->LINKEnable(0); });
  ASSERT_EQ(Server().Config().SaveTree(AFolderTree::kValueName), 1);
  PostMessage(HWND_BROADCAST, RegisterWindowMessage("DispatcherScopeTreeUpdateMsg"), 0, 0);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return ReadFile(report) == "0"; }));
  end_follower.EndAll();
  DestroyWindow(spacer);
}

// After the agents page, the local spaces follow the loaded agents: a space
// over an enabled agent's service stays enabled and keeps searching that
// agent, a space whose agent is not loaded or is disabled is disabled, the
// web space is left alone, and the saved tree holds the change.
TEST_F(AUseDispatcherTest, UpdateLoadedAgentsFollowsTheLoadedAgents) {
  InstallSettings(MakeTemplate({}), {{"Port", FreePort()}, {"ExpandQueries", 0}});
  fs::create_symlink(lumora::testing::BinDir() + "/" + kResultAgentLibrary,
                     AppDir() + "/" + kResultAgentLibrary);
  RegisterResultAgent(0, kResultAgentLibrary, true);  // agent service 64
  struct Spaces {
    uint32_t files, mail, web;
  };
  const Spaces spaces = Server().Config().WithTree([](AFolderTree& tree) {
    tree.Flush(1);
    auto* files = new ASearchService("Files", 1001);
    files->AgentServices().BSET(64);
    auto* mail = new ASearchService("Mail", 1003);  // agent type 3: not loaded
    mail->AgentServices().BSET(66);
    auto* web = new ASearchService("Web", 1002);
    web->Type(kServiceWeb);
    tree.Add(files, 0);
    tree.Add(mail, 0);
    tree.Add(web, 0);
    tree.AutoActivate();
    return Spaces{files->LINKIndex(), mail->LINKIndex(), web->LINKIndex()};
  });
  FakeSearcher searcher;
  searcher.matches = 1;
  // The server installs its own field lists beside this searcher.
  Server().SetLocalSearchBackend(&searcher, nullptr);
  ASSERT_EQ(DispatcherApp().StartServer(), 0u);

  struct Case {
    const char* what;
    uint32_t enable;  // the agent's "Enable" before the update
    int files;
    std::string clause;  // of a search in "Files"
  } cases[] = {
      {"enabled", 1, 1, "tiva:xx0"},
      {"disabled", 0, 0, "tiva:xx2710"},
      {"enabled again", 1, 1, "tiva:xx0"},
  };
  // One user of the library for every case: a user's end stops the server.
  AUseDispatcher dispatcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRegValue(CString(kProductRoot) + "\\Agents\\ResultTest", "Enable", c.enable);
    Server().Config().WithTree([](AFolderTree& tree) {
      tree.ForEach(
          [](ALink* link, void*) {
            link->LINKEnable(1);
            return 0;
          },
          nullptr);
      return tree.Save(AFolderTree::kValueName);
    });
    EXPECT_EQ(dispatcher.UpdateLoadedAgents(), 1);
    ASSERT_TRUE(DispatcherApp().Started());
    AFolderTree saved;
    ASSERT_TRUE(saved.Load(AFolderTree::kValueName));
    EXPECT_EQ(saved.FindIndex(spaces.files)->LINKActive(), c.files);
    EXPECT_EQ(saved.FindIndex(spaces.mail)->LINKActive(), 0);
    EXPECT_EQ(saved.FindIndex(spaces.web)->LINKActive(), 1);

    searcher.expressions.clear();
    CRequestParser request{Server(),
                           CString("req=s&pg=q&q=apple&svc=" + std::to_string(spaces.files))};
    HandleSearch([](const CString&) { return 0; }, request);
    ASSERT_EQ(searcher.expressions.size(), 1u);
    EXPECT_EQ(searcher.expressions[0], "(apple)&(" + c.clause + ")");
  }
}

// Without loaded agents no agent service is available: the local services
// (identifiers 1000 to 1999) are disabled, the web service is left alone,
// and the saved tree holds the change.
TEST_F(AUseDispatcherTest, UpdateLoadedAgentsDisablesLocalServicesWithoutAgents) {
  Start();
  Server().Config().WithTree([](AFolderTree& tree) {
    tree.ForEach(
        [](ALink* link, void*) {
          link->LINKEnable(1);
          return 0;
        },
        nullptr);
    return tree.Save(AFolderTree::kValueName);
  });
  EXPECT_EQ(AUseDispatcher().UpdateLoadedAgents(), 1);
  ASSERT_TRUE(Server().Config().LoadTree(AFolderTree::kValueName));
  struct Case {
    uint32_t index;
    int active;
  } cases[] = {{tree_.local, 0}, {tree_.all, 0}, {tree_.web, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    int active = Server().Config().WithTree(
        [&](AFolderTree& tree) { return tree.FindIndex(c.index)->LINKActive(); });
    EXPECT_EQ(active, c.active);
  }
}

TEST(DeleteTempCopies, OnlyOwnTemporaryCopiesGo) {
  InstallSettings(ShippedTemplate());
  fs::path folder = TempCopiesFolder();
  fs::create_directories(folder);
  fs::path outside = fs::path(DataDir()) / "keep.txt";
  WriteFile(outside.string(), "x");
  fs::create_symlink(outside, folder / "TIVlink.tmp");
  struct Case {
    const char* name;
    bool deleted;
  } cases[] = {{"TIV00001.tmp", true},
               {"TIVa.tmp", true},
               {"other.tmp", false},
               {"TIV1.txt", false},
               {"xTIV1.tmp", false}};
  for (const Case& c : cases) WriteFile((folder / c.name).string(), "copy");
  EXPECT_EQ(DeleteTempCopies(), 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fs::exists(folder / c.name), !c.deleted);
  }
  EXPECT_TRUE(fs::is_symlink(folder / "TIVlink.tmp"));
  EXPECT_TRUE(fs::exists(outside));
}

TEST(RequestFile, EncodesKindThenText) {
  EXPECT_EQ(EncodeRequestFile(2, "0100AB"), std::string("\x02\0\0\0"
                                                        "0100AB",
                                                        10));
  EXPECT_EQ(EncodeRequestFile(0, ""), std::string("\0\0\0\0", 4));
}

// An offline page links local documents to request files: launch (kind 2,
// the object string) and quick view (kind 1, the link marked offline).
TEST(RequestFile, OfflineResultLinksPointToRequestFiles) {
  InstallSettings(MakeTemplate({{9, "<e app=\x8d quick=\x8e>"}}), {{"ExpandQueries", 0}});
  Tree tree = BuildTree();
  FakeSearcher searcher;
  FakeFields fields;
  searcher.matches = 1;
  Server().SetLocalSearchBackend(&searcher, &fields);
  std::string page;
  CRequestParser request{Server(),
                         CString("req=s&pg=q&q=apple&offline=1&svc=" + std::to_string(tree.local))};
  HandleSearch(
      [&page](const CString& t) {
        page += t.str();
        return 0;
      },
      request);
  Server().SetLocalSearchBackend(nullptr, nullptr);

  auto path_after = [&](const std::string& key) {
    size_t at = page.find(key + "file://");
    EXPECT_NE(at, std::string::npos) << page;
    if (at == std::string::npos) return std::string();
    at += key.size() + 7;
    return page.substr(at, page.find_first_of(" >", at) - at);
  };
  std::string launch = ReadFile(path_after("app="));
  std::string quick = ReadFile(path_after("quick="));
  EXPECT_EQ(launch, EncodeRequestFile(kRequestLaunch, "010000000100000041"));
  ASSERT_GE(quick.size(), 4u);
  EXPECT_EQ(quick.substr(0, 4), std::string("\x01\0\0\0", 4));
  EXPECT_NE(quick.find("req=r&rnum=1&"), std::string::npos) << quick;
  EXPECT_NE(quick.find("&launch=quick&oid=010000000100000041&offline="), std::string::npos)
      << quick;
}

// The request files are bounded: past kMaxRequestFiles the least recently
// used one goes, a request asked again keeps its file, and a file removed
// behind the server's back is made again.
TEST(RequestFile, SameRequestSameFileAndTheLeastRecentlyUsedGo) {
  InstallSettings(MakeTemplate({}));
  const CString kept = Server().RequestFiles().Write(kRequestShow, "link 0");
  ASSERT_FALSE(kept.IsEmpty());
  EXPECT_EQ(Server().RequestFiles().Write(kRequestShow, "link 0"), kept);
  EXPECT_NE(Server().RequestFiles().Write(kRequestQuickView, "link 0"), kept);
  std::vector<CString> made;
  for (size_t i = 1; i < kMaxRequestFiles + 10; ++i) {
    made.push_back(
        Server().RequestFiles().Write(kRequestShow, CString("link " + std::to_string(i))));
    if (i % 100 == 0) {
      EXPECT_EQ(Server().RequestFiles().Write(kRequestShow, "link 0"), kept);
    }
  }
  EXPECT_EQ(RequestFiles().size(), kMaxRequestFiles);
  EXPECT_EQ(RequestFiles().count(kept.str()), 1u);
  EXPECT_EQ(ReadFile(kept.str()), EncodeRequestFile(kRequestShow, "link 0"));
  // The quick-view file and links 1 to 10 were the least recently used.
  EXPECT_EQ(RequestFiles().count(made[9].str()), 0u);
  EXPECT_EQ(RequestFiles().count(made[10].str()), 1u);
  std::filesystem::remove(made.back().str());
  const CString last("link " + std::to_string(made.size()));
  const CString again = Server().RequestFiles().Write(kRequestShow, last);
  EXPECT_EQ(ReadFile(again.str()), EncodeRequestFile(kRequestShow, last));
  EXPECT_EQ(RequestFiles().size(), kMaxRequestFiles);
}

}  // namespace
