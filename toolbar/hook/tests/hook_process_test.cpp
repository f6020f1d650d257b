// Across processes: this process plays the toolbar program (hook target
// window on a thread of its own, hooks installed from libTivHook.so, the
// identification functions run over other processes' windows) and the fake
// browsers run as their own programs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/kernel/shared_library.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/hook.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/hook/tests/fake_browser_process.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using lumora::testing::Eventually;
using tivhook::testing::FakeBrowserProcess;

constexpr char kProductRoot[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";

// One (hooked message, value) per PCPostedMessage event.
struct Event {
  UINT message;
  DWORD value;
  HWND window;
  bool operator==(const Event&) const = default;
};

void PrintTo(const Event& e, std::ostream* os) {
  *os << "{message " << e.message << ", value " << e.value << ", window " << e.window << "}";
}

class Receiver {
 public:
  Receiver() {
    thread_ = std::thread([this] {
      posted_ = RegisterWindowMessage("PCPostedMessage");
      HWND w = lumora::CreateWindowWithHandler(
          "TIVHookTargetClass", "TIVHookTargetWindow", 0, 0, 0,
          [this](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
            if (m == posted_) {
              std::lock_guard<std::mutex> l(mu_);
              events_.push_back(
                  {static_cast<DWORD>(lp) >> 24, static_cast<DWORD>(lp) & 0xFFFFFF, wp});
            }
            if (m == WM_CLOSE) PostQuitMessage(0);
            return 0;
          });
      lumora::PublishWindow(w);
      hwnd_.store(w);
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
      DestroyWindow(w);
    });
    Eventually([&] { return hwnd_.load() != 0; });
  }
  ~Receiver() {
    PostMessage(hwnd_, WM_CLOSE, 0, 0);
    thread_.join();
  }
  HWND hwnd() const { return hwnd_; }
  std::vector<Event> Take() {
    std::lock_guard<std::mutex> l(mu_);
    return std::exchange(events_, {});
  }
  size_t Count() {
    std::lock_guard<std::mutex> l(mu_);
    return events_.size();
  }

 private:
  std::thread thread_;
  std::atomic<HWND> hwnd_{0};
  UINT posted_ = 0;
  std::mutex mu_;
  std::vector<Event> events_;
};

using SetHookWindowProc = LRESULT (*)(HWND);
using SetHandleProc = HHOOK (*)(HHOOK);

TEST(HookProcessTest, BrowserEventsReachTheTargetAndTheLibraryLeavesAfterUnhooking) {
  // Hooks load only from the install folder: here, the build's.
  lumora::testing::SetRegText(HKEY_LOCAL_MACHINE, kProductRoot, "AppPath",
                              lumora::testing::BinDir());
  auto lib = lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/libTivHook.so");
  ASSERT_TRUE(lib.has_value());
  Receiver receiver;
  ASSERT_EQ(lib->Function<SetHookWindowProc>("SetHookWindow")(receiver.hwnd()), 1);
  const HHOOK msg_hook =
      SetWindowsHookEx(WH_GETMESSAGE, lib->Function<HOOKPROC>("CallGetMsgProc"), lib->handle(), 0);
  const HHOOK wnd_hook = SetWindowsHookEx(
      WH_CALLWNDPROCRET, lib->Function<HOOKPROC>("CallGetWndProc"), lib->handle(), 0);
  ASSERT_NE(msg_hook, 0u);
  ASSERT_NE(wnd_hook, 0u);
  lib->Function<SetHandleProc>("SetMsgHookHandle")(msg_hook);
  lib->Function<SetHandleProc>("SetWndHookHandle")(wnd_hook);

  {
    FakeBrowserProcess other("notabrowser", {"10", "3"});
    EXPECT_EQ(other.Command(11), 1);  // mapped there too, but silent
    other.Command(1, "50 60");
    other.Command(8);
    other.Command(10);
    // Nothing may come; the browser below shows the same steps do report.
    EXPECT_FALSE(Eventually([&] { return receiver.Count() > 0; }, std::chrono::milliseconds(300)));
  }

  FakeBrowserProcess ie("iexplore", {"10", "3"});
  const HWND frame = ie.frame();
  EXPECT_EQ(ie.Command(11), 1);
  // Its start-up placement already reports.
  ASSERT_TRUE(Eventually([&] { return receiver.Count() >= 2; }));
  EXPECT_EQ(receiver.Take(),
            (std::vector<Event>{{WM_MOVE, 0, frame}, {WM_SIZE, SIZE_RESTORED, frame}}));
  // The events one step causes. A step that causes several (maximising:
  // WM_SHOWWINDOW and WM_SIZE) reports some by posting and some by sending,
  // and the two paths may reach the target in either order.
  auto step = [&](DWORD command, const std::string& args, std::vector<Event> want) {
    SCOPED_TRACE(command);
    ie.Command(command, args);
    std::vector<Event> got;
    Eventually([&] {
      for (auto& e : receiver.Take()) got.push_back(e);
      return got.size() >= want.size();
    });
    EXPECT_TRUE(got.size() == want.size() &&
                std::is_permutation(got.begin(), got.end(), want.begin()))
        << ::testing::PrintToString(got);
  };
  step(1, "50 60", {{WM_MOVE, 0, frame}});
  step(2, "640 480", {{WM_SIZE, SIZE_RESTORED, frame}});
  step(4, "", {{WM_SHOWWINDOW, 1, frame}, {WM_SIZE, SIZE_MAXIMIZED, frame}});
  step(5, "", {{WM_SIZE, SIZE_RESTORED, frame}});
  step(8, "", {{WM_SETFOCUS, 0, frame}});
  step(7, "", {{WM_SHOWWINDOW, 0, frame}});
  ie.Command(9, "http://example.org/");
  ASSERT_TRUE(Eventually([&] { return receiver.Count() >= 1; }));
  auto got = receiver.Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_SETTEXT));
  EXPECT_NE(got[0].window, frame);  // the address box itself

  // The address box, reached across processes from the handle the event
  // gave: the toolbar program's own identification agrees.
  const HWND edit = got[0].window;
  EXPECT_EQ(GetDlgCtrlID(edit), 41477);
  int depth = 0;
  EXPECT_TRUE(tivhook::IsBrowserEventWindow(edit, &depth, WM_SETTEXT));
  EXPECT_EQ(depth, 6);
  EXPECT_EQ(tivhook::GetTopLevelAncestor(edit), frame);

  // Close: the queued WM_CLOSE, then WM_DESTROY for the frame (depth 1) and
  // each of its direct children (depth 2), in the order they go; deeper
  // windows, such as the address box, are not reported.
  const HWND status = GetDlgItem(frame, 40961);
  const HWND worker = GetDlgItem(frame, 40965);
  const HWND inner_worker = GetDlgItem(frame, 9999);
  const HWND view = FindWindowEx(frame, 0, "Shell DocObject View", nullptr);
  ASSERT_TRUE(status != 0 && worker != 0 && inner_worker != 0 && view != 0);
  const std::vector<Event> closed = {{WM_CLOSE, 0, frame},          {WM_DESTROY, 0, frame},
                                     {WM_DESTROY, 0, status},       {WM_DESTROY, 0, worker},
                                     {WM_DESTROY, 0, inner_worker}, {WM_DESTROY, 0, view}};
  ie.Command(10);
  got.clear();
  Eventually([&] {
    for (auto& e : receiver.Take()) got.push_back(e);
    return got.size() >= closed.size();
  });
  EXPECT_EQ(got, closed);
  // The events go out while the browser destroys its windows: they are gone
  // once it has finished.
  EXPECT_TRUE(Eventually([&] { return !IsWindow(frame) && !IsWindow(edit); }));

  // Unhooked and a WM_NULL broadcast: the library leaves the browser.
  EXPECT_TRUE(UnhookWindowsHookEx(wnd_hook));
  EXPECT_TRUE(UnhookWindowsHookEx(msg_hook));
  SendMessage(HWND_BROADCAST, WM_NULL, 0, 0);
  EXPECT_EQ(ie.Command(11), 0);
}

// The identification functions give the same answers over a fake browser
// in its own process as over the same tree in this one, from the frame, its
// first child and a grandchild.
TEST(HookProcessTest, IdentificationAcrossProcessesMatchesInProcess) {
  struct Case {
    const char* program;
    const char* row;  // a pattern row, or "explore"
    int kind;         // of the frame itself
  };
  const Case cases[] = {
      {"netscape", "1", tivhook::kNavigator2},  {"netscape", "2", tivhook::kNavigator3},
      {"netscape", "3", tivhook::kNavigator3},  {"netscape", "4", tivhook::kNotABrowser},
      {"netscape", "5", tivhook::kNotABrowser}, {"netscape", "6", tivhook::kNotABrowser},
      {"netscape", "7", tivhook::kNavigator4},  // rejected: no child 0xE801
      {"iexplore", "8", tivhook::kIE3},         {"iexplore", "9", tivhook::kIE3},
      {"iexplore", "10", tivhook::kIE4},        {"iexplore", "explore", tivhook::kIE4},
  };
  struct Answer {
    bool is_top;  // the result was the frame
    bool found;
    int kind;
    int depth;
    bool operator==(const Answer&) const = default;
  };
  auto identify = [](HWND frame, HWND window) {
    int kind = -1, depth = -1;
    const HWND top = tivhook::IdentifyBrowserWindow(window, &kind, &depth);
    return Answer{top == frame, top != 0, kind, depth};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.row);
    FakeBrowserProcess browser(c.program, {c.row});
    const HWND frame = browser.frame();
    ASSERT_NE(frame, 0u);
    const HWND first = FindWindowEx(frame, 0, nullptr, nullptr);
    const HWND grandchild = FindWindowEx(first, 0, "Static", nullptr);
    ASSERT_NE(grandchild, 0u);
    EXPECT_EQ(GetParent(grandchild), first);

    tivhook::testing::FrameOptions options;
    const bool explore = std::string(c.row) == "explore";
    if (explore) options.frame_class = "ExploreWClass";
    const auto local = tivhook::testing::BuildPatternFrame(explore ? 10 : atoi(c.row), options);
    for (auto [remote, here] : {std::pair{frame, local.top}, std::pair{first, local.first_child},
                                std::pair{grandchild, local.grandchild}}) {
      EXPECT_EQ(identify(frame, remote), identify(local.top, here));
    }
    EXPECT_EQ(identify(frame, frame).kind, c.kind);
    EXPECT_EQ(identify(frame, grandchild).depth, 3);
    DestroyWindow(local.top);
  }
}

}  // namespace
