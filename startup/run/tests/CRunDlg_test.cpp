// The launcher over a table of request files and object strings: what it
// opens (a recording xdg-open first on PATH), what a stand-in bar window on
// a thread of its own receives, what the result test agent runs, and which
// message boxes it shows.
#include "startup/run/CRunDlg.h"
#include "platform/testing/process_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "applib/ATempFileNamer.h"
#include "applib/request_file_codec.h"
#include "common/common_library.h"
#include "common/object_string.h"
#include "common/reg_helpers.h"
#include "dispatcher/tests/launch_recorder.h"
#include "dispatcher/tests/result_agent.h"
#include "platform/controls/message_box.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/run/CRunApp.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::TestRoot;

constexpr uint32_t kAgentType = 5;
const std::string kLink = "http://127.0.0.1:7654/?req=r&svc=1&launch=quick&offline=";

std::string ObjectString(const std::string& data) {
  const std::string name = dispatcher_test::HandleName(data);
  CString text;
  ObjectToObjectString(kAgentType, reinterpret_cast<const OBJECT_HANDLE*>(name.data()), text);
  return text.str();
}

std::string OpenerLog() { return TestRoot() + "/opener.log"; }

// What the bar stand-in saw of one WM_APP+22.
struct BarCall {
  WPARAM type = 0;
  std::string request;
  bool mutex_held = false;
  bool dialog_visible = false;
  std::string status;
};

// A window titled "Lumora Trovix" on a thread of its own.
class BarStandIn {
 public:
  explicit BarStandIn(const CRunDlg* const* dialog) : dialog_(dialog) {
    thread_ = std::thread([this] {
      hwnd_ = lumora::CreateWindowWithHandler("BarStandIn", kBarWindowTitle, 0, 0, 0,
                                              [this](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
                                                if (m == kBarRunRequest) Record(w);
                                                if (m == kQuit) PostQuitMessage(0);
                                                return 0;
                                              });
      ready_ = true;
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0) > 0) DispatchMessage(&msg);
    });
    Eventually([this] { return ready_.load(); });
  }
  ~BarStandIn() {
    PostMessage(hwnd_, kQuit, 0, 0);
    thread_.join();
  }
  std::vector<BarCall> Calls() {
    std::lock_guard<std::mutex> lock(mu_);
    return calls_;
  }

 private:
  void Record(WPARAM w) {
    BarCall call;
    call.type = w;
    CString text;
    GetRegValue(kZentabarKey, "TIVRunRequest", text);
    call.request = text.str();
    // The launcher holds the mutex while it waits for this reply.
    const lumora::UniqueHandle m(OpenMutex(MUTEX_ALL_ACCESS, FALSE, kRunMutexName));
    call.mutex_held = m && WaitForSingleObject(m.get(), 0) == WAIT_TIMEOUT;
    if (*dialog_) {
      call.dialog_visible = IsWindowVisible((*dialog_)->hwnd());
      call.status = (*dialog_)->GetDlgItemText(kRunStatusControl);
    }
    std::lock_guard<std::mutex> lock(mu_);
    calls_.push_back(call);
  }

  const CRunDlg* const* dialog_;
  std::thread thread_;
  static constexpr UINT kQuit = WM_USER + 1;
  std::atomic<HWND> hwnd_{0};
  std::atomic<bool> ready_{false};
  std::mutex mu_;
  std::vector<BarCall> calls_;
};

class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string app = TestRoot() + "/app";
    fs::create_directories(app);
    SetRegValue(kProductRoot, "AppPath", CString(app));
    SetRegValue(kProductRoot, "Language", CString("EN"));
    fs::create_symlink(lumora::testing::BinDir() + "/" + kResultAgentLibrary,
                       app + "/" + kResultAgentLibrary);
    RegisterResultAgent(kAgentType, kResultAgentLibrary, true);
    const std::string bin = TestRoot() + "/fakebin";
    dispatcher_test::WriteRecordingScript(bin + "/xdg-open", OpenerLog(), false);
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin + ":" + old_path_).c_str(), 1);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> lock(mu_);
      boxes_.push_back(r.text);
    });
  }
  void TearDown() override {
    lumora::SetMessageBoxSink(nullptr);
    setenv("PATH", old_path_.c_str(), 1);
  }

  // A request file where the dispatcher writes them (`folder` empty), or in
  // `folder`.
  std::string RequestFile(const std::string& bytes, std::string folder = "") {
    if (folder.empty()) folder = ATempFileNamer::DefaultFolder().str();
    fs::create_directories(folder);
    std::string path = folder + "/r" + std::to_string(++files_) + ".trovix";
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Runs the launcher's dialog on this thread for `argument`.
  void Launch(const std::string& argument) {
    CRunDlg dialog(argument);
    dialog_ = &dialog;
    dialog.DoModal();
    dialog_ = nullptr;
  }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> lock(mu_);
    return boxes_;
  }
  static uint32_t Runs() {
    uint32_t runs = 0;
    GetRegValue(kResultAgentKey, "Runs", &runs);
    return runs;
  }

  const CRunDlg* dialog_ = nullptr;
  std::string old_path_;
  int files_ = 0;
  std::mutex mu_;
  std::vector<std::string> boxes_;
};

TEST_F(RunTest, WithoutABarALocalLinkOpensThroughTheShellAndNothingIsStored) {
  Launch(RequestFile(EncodeRequestFile(kRequestShow, kLink)));
  // The shell creates the log before it writes the call: wait for the call.
  ASSERT_TRUE(Eventually([] { return !dispatcher_test::RecordedCalls(OpenerLog()).empty(); }));
  EXPECT_EQ(dispatcher_test::RecordedCalls(OpenerLog()),
            std::vector<std::vector<std::string>>{{kLink}});
  CString stored;
  EXPECT_FALSE(GetRegValue(kZentabarKey, "TIVRunRequest", stored));
}

TEST_F(RunTest, TheBarGetsTheRequestUnderTheMutex) {
  BarStandIn bar(&dialog_);
  Launch(RequestFile(EncodeRequestFile(kRequestShow, kLink)));
  Launch(RequestFile(EncodeRequestFile(kRequestQuickView, kLink + "1")));
  auto calls = bar.Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].type, 0u);
  EXPECT_EQ(calls[0].request, kLink);
  EXPECT_TRUE(calls[0].mutex_held);
  EXPECT_TRUE(calls[0].dialog_visible);
  EXPECT_EQ(calls[0].status, RunString(5).str());
  EXPECT_EQ(calls[1].type, 1u);
  EXPECT_EQ(calls[1].request, kLink + "1");
  EXPECT_TRUE(calls[1].mutex_held);
  EXPECT_FALSE(calls[1].dialog_visible);
  EXPECT_FALSE(fs::exists(OpenerLog()));
}

TEST_F(RunTest, RequestsThatOpenNothing) {
  BarStandIn* bar = nullptr;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"four bytes: empty text", std::string("\0\0\0\0", 4)},
      {"type byte only", std::string("\1", 1)},
      {"unknown type", EncodeRequestFile(7, kLink)},
      {"foreign link", EncodeRequestFile(kRequestShow, "http://evil.example/?x")},
      {"a command, not a link", EncodeRequestFile(kRequestShow, "/bin/sh")},
      {"local host, no port", EncodeRequestFile(kRequestShow, "http://127.0.0.1/?req=s")},
      {"look-alike host", EncodeRequestFile(kRequestQuickView, "http://127.0.0.1:80.evil/?x")},
      {"over 64 KB", EncodeRequestFile(kRequestShow, kLink + std::string(kMaxRequestFile, 'a'))},
  };
  for (int with_bar = 0; with_bar < 2; ++with_bar) {
    std::unique_ptr<BarStandIn> stand_in;
    if (with_bar) stand_in = std::make_unique<BarStandIn>(&dialog_);
    bar = stand_in.get();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (with_bar ? ", bar running" : ""));
      Launch(RequestFile(c.bytes));
      if (bar) {
        EXPECT_TRUE(bar->Calls().empty());
      }
    }
    Launch(TestRoot() + "/missing.trovix");
  }
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_EQ(Runs(), 0u);
  EXPECT_TRUE(Boxes().empty());
}

// A request file from anywhere but the product's own folder (an attachment
// saved by the mail program, a download, a document the desktop opens with
// us) is dropped unread, whatever it asks; so is a link placed in the folder.
TEST_F(RunTest, RequestFilesFromElsewhereAreRefused) {
  BarStandIn bar(&dialog_);
  const std::string launch = EncodeRequestFile(kRequestLaunch, ObjectString("tail"));
  const std::string show = EncodeRequestFile(
      kRequestShow, "http://127.0.0.1:7654/?req=r&launch=app&oid=" + ObjectString("tail"));
  const std::string downloads = TestRoot() + "/Downloads";
  const std::string own_folder = ATempFileNamer::DefaultFolder().str();
  const std::string outside = RequestFile(launch, downloads);
  fs::create_directories(own_folder);
  fs::create_symlink(outside, own_folder + "/LMT99999.trovix");
  for (const std::string& path :
       {outside, RequestFile(show, downloads), RequestFile(launch, TestRoot()),
        own_folder + "/LMT99999.trovix",
        own_folder + "/../Downloads/" + fs::path(outside).filename().string()}) {
    SCOPED_TRACE(path);
    Launch(path);
  }
  EXPECT_EQ(Runs(), 0u);
  EXPECT_TRUE(bar.Calls().empty());
  EXPECT_FALSE(fs::exists(OpenerLog()));
  EXPECT_TRUE(Boxes().empty());
  // The same bytes in the product's folder are carried out.
  Launch(RequestFile(launch));
  EXPECT_EQ(Runs(), 1u);
}

TEST_F(RunTest, ObjectStringsAndTypeTwoFilesRunTheirAgent) {
  Launch(ObjectString("tail"));
  EXPECT_EQ(Runs(), 1u);
  Launch(RequestFile(EncodeRequestFile(kRequestLaunch, ObjectString("tail"))));
  EXPECT_EQ(Runs(), 2u);
  EXPECT_TRUE(Boxes().empty());

  // A failing run shows the system's text of its error.
  Launch(ObjectString("noapp"));
  EXPECT_EQ(Runs(), 3u);
  CString text;
  GetSystemErrorString(ERROR_ACCESS_DENIED, &text);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0], text.str());
  EXPECT_FALSE(text.IsEmpty());
}

TEST_F(RunTest, AgentsThatDoNotLoadAndAnEmptyCommandLineGiveTheirTexts) {
  std::string unknown_type = ObjectString("tail");
  unknown_type.replace(0, 8, "09000000");  // no agent of type 9
  Launch(unknown_type);
  Launch("0500000010000000AB");  // shorter than its size word says
  RegisterResultAgent(kAgentType, kResultAgentLibrary, false);
  Launch(ObjectString("tail"));
  EXPECT_EQ(Boxes(), std::vector<std::string>(3, RunString(4).str()));
  EXPECT_EQ(Runs(), 0u);

  RunLauncher("");
  ASSERT_EQ(Boxes().size(), 4u);
  EXPECT_EQ(Boxes()[3], RunString(3).str());
}

TEST_F(RunTest, TheProgramCarriesOutARequestFile) {
  auto run = lumora::Process::Start(
      {lumora::testing::BinDir() + "/TIV_RUN",
       RequestFile(EncodeRequestFile(kRequestLaunch, ObjectString("tail")))});
  ASSERT_TRUE(run);
  lumora::testing::ProcessGuard end_run(*run);
  ASSERT_EQ(run->Wait(60000), WAIT_OBJECT_0);
  EXPECT_EQ(run->ExitCode(), 0);
  EXPECT_EQ(Runs(), 1u);
}

}  // namespace
