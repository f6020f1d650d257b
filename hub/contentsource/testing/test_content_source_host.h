// A content-source host for tests: it answers from fields the test sets,
// and it is the framework's host while it lives (the host before it comes
// back when it goes), so a test gives the framework what it needs without
// the program.
#pragma once

#include <functional>

#include "hub/contentsource/ContentSourceHost.h"

namespace hub::testing {

class TestContentSourceHost final : public ContentSourceHost {
 public:
  TestContentSourceHost() : previous_(SetFrameworkHost(this)) {}
  ~TestContentSourceHost() override { SetFrameworkHost(previous_); }
  TestContentSourceHost(const TestContentSourceHost&) = delete;
  TestContentSourceHost& operator=(const TestContentSourceHost&) = delete;

  HWND GetBarWindow() const override { return bar_window; }
  IHook* GetHook() const override { return hook; }
  void SetBrowserSubscription(BOOL on) override {
    if (on_browser_subscription) on_browser_subscription(on);
  }
  int DDEDisplayOption() const override { return dde_display_option; }

  HWND bar_window = 0;
  IHook* hook = nullptr;  // not counted; the test keeps it alive
  int dde_display_option = 0;
  std::function<void(BOOL)> on_browser_subscription;

 private:
  ContentSourceHost* const previous_;
};

}  // namespace hub::testing
