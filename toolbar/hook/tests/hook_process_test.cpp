// Across processes: this process plays the toolbar program (hook target
// window on a thread of its own, hooks installed from libTivHook.so) and
// the fake browsers run as their own programs.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/hook.h"
#include "platform/message.h"
#include "platform/message_param.h"
#include "platform/process.h"
#include "platform/shared_library.h"
#include "platform/testing/test_root.h"
#include "platform/window.h"
#include "platform/window_endpoint.h"

namespace {

using lumora::testing::Eventually;

// One (hooked message, value) per PCPostedMessage event.
struct Event {
  UINT message;
  DWORD value;
  HWND window;
  bool operator==(const Event&) const = default;
};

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

class FakeBrowser {
 public:
  FakeBrowser(const std::string& program, const std::string& row, const std::string& address) {
    // Found by its published windows.
    proc_ = lumora::Process::Start({lumora::testing::BinDir() + "/" + program, row, address});
    EXPECT_TRUE(proc_.has_value());
    EXPECT_TRUE(Eventually([&] {
      control_ = FindWindow("FakeBrowserControl", nullptr);
      frame_ = FindWindow("FakeFrame", nullptr);
      return control_ != 0 && frame_ != 0;
    }));
  }
  ~FakeBrowser() {
    PostMessage(control_, WM_CLOSE, 0, 0);
    if (proc_ && proc_->Wait(10000) != WAIT_OBJECT_0) ADD_FAILURE() << "fake browser stayed";
  }
  LRESULT Command(DWORD command, const std::string& args = "") {
    COPYDATASTRUCT copy{command, static_cast<DWORD>(args.size()), args.data()};
    lumora::ScopedParam token(&copy);
    return SendMessage(control_, WM_COPYDATA, 0, token.param());
  }
  HWND frame() const { return frame_; }

 private:
  std::optional<lumora::Process> proc_;
  HWND control_ = 0;
  HWND frame_ = 0;
};

using SetHookWindowProc = LRESULT (*)(HWND);
using SetHandleProc = HHOOK (*)(HHOOK);

TEST(HookProcessTest, BrowserEventsReachTheTargetAndTheLibraryLeavesAfterUnhooking) {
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
    FakeBrowser other("notabrowser", "10", "3");
    EXPECT_EQ(other.Command(11), 1);  // mapped there too, but silent
    other.Command(1, "50 60");
    other.Command(8);
    other.Command(10);
    // Nothing may come; the browser below shows the same steps do report.
    EXPECT_FALSE(Eventually([&] { return receiver.Count() > 0; }, std::chrono::milliseconds(300)));
  }

  FakeBrowser ie("iexplore", "10", "3");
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

  // Close: the queued WM_CLOSE. (While the tree is being destroyed its
  // children are no longer found, so no WM_DESTROY identifies as a browser.)
  ie.Command(10);
  ASSERT_TRUE(Eventually([&] { return receiver.Count() >= 1; }));
  got = receiver.Take();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], (Event{WM_CLOSE, 0, frame}));
  for (size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].message, static_cast<UINT>(WM_DESTROY));

  // Unhooked and a WM_NULL broadcast: the library leaves the browser.
  EXPECT_TRUE(UnhookWindowsHookEx(wnd_hook));
  EXPECT_TRUE(UnhookWindowsHookEx(msg_hook));
  SendMessage(HWND_BROADCAST, WM_NULL, 0, 0);
  EXPECT_EQ(ie.Command(11), 0);
}

}  // namespace
