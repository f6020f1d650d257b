// Test support: the fake browser program (fake_browser.cpp, built as
// netscape, iexplore, explorer and notabrowser) run as a process of its own
// and driven by WM_COPYDATA commands. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/tests/fake_browser_commands.h"

namespace tivhook::testing {

class FakeBrowserProcess {
 public:
  // Starts `program` from the test binaries with `args` (a pattern row or
  // "explore", then optionally an address-box row) and waits until it has
  // published its frame and control window, running `pump` meanwhile: the
  // program reports its first placement to the hook target window,
  // synchronously, before it publishes, so a hook target on this thread
  // must be pumped.
  // REQUIRES: no other frame titled "Fake browser" in this process.
  FakeBrowserProcess(const std::string& program, const std::vector<std::string>& args,
                     const std::function<void()>& pump = {}) {
    std::vector<std::string> argv{lumora::testing::BinDir() + "/" + program};
    argv.insert(argv.end(), args.begin(), args.end());
    proc_ = lumora::Process::Start(argv);
    EXPECT_TRUE(proc_.has_value());
    EXPECT_TRUE(lumora::testing::Eventually([&] {
      if (pump) pump();
      control_ = FindWindow("FakeBrowserControl", nullptr);
      frame_ = FindWindow(nullptr, "Fake browser");
      return control_ != 0 && frame_ != 0;
    }));
  }
  ~FakeBrowserProcess() {
    PostMessage(control_, WM_CLOSE, 0, 0);
    if (proc_ && proc_->Wait(10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "fake browser stayed";
      lumora::testing::ProcessGuard(*proc_).EndAll();
    }
  }
  FakeBrowserProcess(const FakeBrowserProcess&) = delete;
  FakeBrowserProcess& operator=(const FakeBrowserProcess&) = delete;

  // Sends a command (fake_browser_commands.h) with its arguments; the
  // program's answer.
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

}  // namespace tivhook::testing
