#include "applib/AProcessControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/process.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace fs = std::filesystem;

namespace {

std::string ReadLog(const char* program) {
  std::ifstream in(lumora::testing::TestRoot() + "/" + program + ".log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    lumora::GetClock()->SleepMs(10);
  }
  return false;
}

bool WaitReady(const char* program) {
  return WaitFor([&] { return ReadLog(program).find("ready") != std::string::npos; });
}

// The install folder holds copies of the peer program under our programs'
// names; waits are short.
class AProcessControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = lumora::testing::TestRoot() + "/app";
    fs::create_directories(app_);
    for (const char* name : {"TIV_BRINDO", "ZentaHub", "TIV_RUN", "TIV_QUILL"}) {
      fs::copy_file(lumora::testing::BinDir() + "/proc_peer", app_ + "/" + name);
    }
    ASSERT_TRUE(SetRegValue(kProductRoot, "AppPath", CString(app_)));
    AProcessControl::SetStopWait(20, 250);
  }
  std::optional<lumora::Process> StartPeer(const char* name) {
    auto p = lumora::Process::Start({app_ + "/" + name}, app_);
    EXPECT_TRUE(p.has_value());
    EXPECT_TRUE(WaitReady(name));
    return p;
  }

  std::string app_;
  // Ends what is left of the copies, which run under the test's root.
  lumora::testing::ProcessGuard peers_{{"TIV_BRINDO", "ZentaHub", "TIV_RUN", "TIV_QUILL"}};
};

TEST_F(AProcessControlTest, CallerKindFollowsTheProgramName) {
  static const struct {
    const char* path;
    AProcessControl::CallerKind kind;
  } kCases[] = {{"/opt/app/TIV_BRINDO", AProcessControl::kIndexer},
                {"/opt/app/ZENTAHUB", AProcessControl::kHub},
                {"/opt/app/tiv_startup", AProcessControl::kStartup},
                {"/opt/app/TIV_BRINDO_old", AProcessControl::kOther},
                {"", AProcessControl::kOther}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.kind, AProcessControl(c.path).callerKind());
  }
}

TEST_F(AProcessControlTest, CommandLineSplitsIntoArguments) {
  static const struct {
    const char* line;
    std::vector<std::string> args;
  } kCases[] = {{nullptr, {}},
                {"", {}},
                {"-setup", {"-setup"}},
                {"  -safull\t-x  ", {"-safull", "-x"}},
                {"-p \"a b\" \"\"", {"-p", "a b", ""}},
                {"; rm -rf /", {";", "rm", "-rf", "/"}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line ? c.line : "null");
    EXPECT_EQ(c.args, AProcessControl::SplitCommandLine(c.line));
  }
}

TEST_F(AProcessControlTest, StartsIndexerWithArgumentsAndKeepsTheBarBySetting) {
  ASSERT_TRUE(SetRegValue(CString(kProductRoot) + "\\Zentabar", "cStartZentaBar", 0u));
  EXPECT_EQ(1, start_procs("-setup \"my folder\""));
  ASSERT_TRUE(WaitReady("TIV_BRINDO"));
  EXPECT_EQ(0u, ReadLog("TIV_BRINDO").find("args -setup my folder\n"));
  EXPECT_EQ("", ReadLog("ZentaHub"));

  EXPECT_EQ(1, terminate_procs());
  EXPECT_NE(std::string::npos, ReadLog("TIV_BRINDO").find("msg 1 c0001 c0001"));
  EXPECT_TRUE(lumora::FindProcessesByName("TIV_BRINDO").empty());
}

TEST_F(AProcessControlTest, ShowsFindsAndStopsBothPrograms) {
  EXPECT_EQ(0, show_ZB());
  EXPECT_EQ(0, is_tiv_running());
  EXPECT_EQ(1, start_procs(nullptr));  // no setting: the bar starts too
  ASSERT_TRUE(WaitReady("TIV_BRINDO"));
  ASSERT_TRUE(WaitReady("ZentaHub"));
  EXPECT_EQ(0u, ReadLog("TIV_BRINDO").find("args\n"));
  EXPECT_EQ(1, is_tiv_running());

  AProcessControl control;
  EXPECT_EQ(1, control.showZB());
  EXPECT_TRUE(control.showConfigure());
  EXPECT_TRUE(control.showAbout());
  EXPECT_TRUE(WaitFor([] { return ReadLog("TIV_BRINDO").find("msg 18") != std::string::npos; }));
  EXPECT_NE(std::string::npos, ReadLog("ZentaHub").find("msg 16 0 0"));
  EXPECT_NE(std::string::npos, ReadLog("TIV_BRINDO").find("msg 15 0 0\nmsg 18 0 0"));

  EXPECT_EQ(1, control.terminateProcs());
  EXPECT_NE(std::string::npos, ReadLog("ZentaHub").find("msg 14 c000e c000e"));
  EXPECT_EQ(0, is_tiv_running());
  EXPECT_TRUE(lumora::FindProcessesByName("ZentaHub").empty());
}

TEST_F(AProcessControlTest, WrongCheckValueIsIgnoredAndTheLauncherStillQuits) {
  auto launcher = StartPeer("TIV_RUN");
  HWND window = FindWindow(nullptr, AProcessControl::kLauncherTitle);
  ASSERT_NE(0u, window);
  SendMessage(window, AProcessControl::kTivRunQuit, 0, 0);
  EXPECT_EQ(WAIT_TIMEOUT, launcher->Wait(100));

  EXPECT_EQ(1, AProcessControl().terminateProcs());
  EXPECT_EQ(WAIT_OBJECT_0, launcher->Wait(5000));
  EXPECT_EQ(0, launcher->ExitCode());
  EXPECT_NE(std::string::npos, ReadLog("TIV_RUN").find("msg 8 0 0\nmsg 8 c0008 c0008"));
}

TEST_F(AProcessControlTest, ConverterIsEndedByItsProcessId) {
  auto converter = StartPeer("TIV_QUILL");
  EXPECT_EQ(1, is_tiv_running());
  EXPECT_EQ(1, AProcessControl().terminateProcs());
  EXPECT_EQ(WAIT_OBJECT_0, converter->Wait(5000));
}

TEST_F(AProcessControlTest, IndexerAndHubDoNotStopThemselves) {
  auto indexer = StartPeer("TIV_BRINDO");
  auto hub = StartPeer("ZentaHub");
  EXPECT_EQ(1, AProcessControl(app_ + "/TIV_BRINDO").isRunning());
  AProcessControl(app_ + "/TIV_BRINDO").terminateProcs();
  EXPECT_EQ(WAIT_OBJECT_0, hub->Wait(5000));
  EXPECT_EQ(WAIT_TIMEOUT, indexer->Wait(0));

  auto hub2 = StartPeer("ZentaHub");
  AProcessControl(app_ + "/ZentaHub").terminateProcs();
  EXPECT_EQ(WAIT_OBJECT_0, indexer->Wait(5000));
  EXPECT_EQ(WAIT_TIMEOUT, hub2->Wait(0));
}

// The indexer stops the bar, whose end sends to the indexer's window before
// it can end: the indexer answers while it waits, inside its stop.
TEST_F(AProcessControlTest, AStopAnswersWhatTheEndingProgramSendsIt) {
  bool stopping = false;
  std::vector<bool> notes;  // for each closing note: whether a stop was waiting
  HWND indexer = lumora::CreateWindowWithHandler("PeerWindow", AProcessControl::kIndexerTitle, 0, 0,
                                                 0, [&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
                                                   if (msg != WM_USER + 1) return 0;
                                                   notes.push_back(stopping);
                                                   return 7;
                                                 });
  struct Destroyer {
    HWND hwnd;
    ~Destroyer() { DestroyWindow(hwnd); }
  } destroyer{indexer};
  ASSERT_TRUE(lumora::PublishWindow(indexer));
  auto hub = StartPeer("ZentaHub");

  stopping = true;
  EXPECT_EQ(1, AProcessControl(app_ + "/TIV_BRINDO").terminateProcs());
  stopping = false;
  EXPECT_EQ(notes, std::vector<bool>{true});
  EXPECT_NE(std::string::npos, ReadLog("ZentaHub").find("indexer answered 7"))
      << ReadLog("ZentaHub");
  EXPECT_EQ(WAIT_OBJECT_0, hub->Wait(5000));
}

TEST_F(AProcessControlTest, StartReportsTheIndexersFailure) {
  fs::remove(app_ + "/TIV_BRINDO");
  ASSERT_TRUE(SetRegValue(CString(kProductRoot) + "\\Zentabar", "cStartZentaBar", 0u));
  EXPECT_EQ(0, start_procs("-setup"));
  ASSERT_TRUE(SetRegValue(kProductRoot, "AppPath", CString(app_ + "/missing")));
  EXPECT_EQ(0, start_ZB());
}

}  // namespace
