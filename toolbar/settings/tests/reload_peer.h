// Test support: the program zb_reload_peer, the toolbar program's side of
// the reload notice, started for one test. It names its published thread in
// "ZBThreadID" as the toolbar program does.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/kernel/process.h"
#include "platform/settings/registry.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace tiv_zb::testing {

class ReloadPeer {
 public:
  ReloadPeer() {
    proc_ = lumora::Process::Start({lumora::testing::BinDir() + "/zb_reload_peer"});
    EXPECT_TRUE(proc_.has_value());
    EXPECT_TRUE(lumora::testing::Eventually([&] {
      window_ = FindWindow("ZBReloadPeer", nullptr);
      return window_ != 0;
    }));
    tid_ = GetWindowThreadProcessId(window_, nullptr);
    EXPECT_NE(tid_, 0u);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kZentabarKey, &key), ERROR_SUCCESS);
    const BYTE data[4] = {static_cast<BYTE>(tid_), static_cast<BYTE>(tid_ >> 8),
                          static_cast<BYTE>(tid_ >> 16), static_cast<BYTE>(tid_ >> 24)};
    RegSetValueEx(key, kZBThreadIDValue, 0, REG_DWORD, data, sizeof(data));
    RegCloseKey(key);
  }
  ~ReloadPeer() {
    PostMessage(window_, WM_CLOSE, 0, 0);
    if (proc_ && proc_->Wait(10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "reload peer stayed";
      lumora::testing::ProcessGuard(*proc_).EndAll();
    }
  }
  DWORD tid() const { return tid_; }
  // The notices its thread has taken so far.
  LRESULT Notices() { return SendMessage(window_, WM_APP, 0, 0); }

 private:
  std::optional<lumora::Process> proc_;
  HWND window_ = 0;
  DWORD tid_ = 0;
};

}  // namespace tiv_zb::testing
