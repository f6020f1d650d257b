// Test support for the content-source manager and its users: a manager
// made through its class identifier and given to the framework through a
// test host, a window that plays the bar dialog (retry timer 18513, other
// timers handed to the test, pages posted as WM_USER+17490), a manual
// clock, and a subscriber that records the pages it is handed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hub/contentsource/CPCCSMgrIContentSourceMgr.h"
#include "hub/contentsource/CPCCSMgrIHook.h"
#include "hub/contentsource/ContentSubscriber.h"
#include "hub/contentsource/testing/test_content_source_host.h"
#include "platform/kernel/clock.h"

namespace hub::testing {

struct DeliveredPage {
  LONG kind;
  std::string url;
};

// Records every page it is handed and keeps its content until it goes (or
// releases it at once).
class RecordingSubscriber : public ContentSubscriber {
 public:
  explicit RecordingSubscriber(bool keep = false) : keep_(keep) {}
  virtual ~RecordingSubscriber();
  RecordingSubscriber(const RecordingSubscriber&) = delete;
  RecordingSubscriber& operator=(const RecordingSubscriber&) = delete;
  ULONG OnContent(LONG kind, IContent* content) override;

  std::vector<DeliveredPage> pages;
  std::function<void()> on_content;  // runs inside OnContent

 private:
  const bool keep_;
  std::vector<IContent*> kept_;
};

// A new page content of the test class with `url`, kind 0 and one
// reference.
IContent* NewTestContent(const char* url);

// Runs what is queued for this thread's windows (sent and posted, and due
// timers).
void Pump();

class ContentSourceFixture {
 public:
  // `manual_clock`: timers and waits run on clock(), moved by hand.
  explicit ContentSourceFixture(bool manual_clock = true);
  ~ContentSourceFixture();

  IHook* hook() const { return hook_; }
  IContentSourceMgr* mgr() const { return mgr_; }
  CPCCSMgrIContentSourceMgr* mgr_impl() const;
  CPCCSMgrIHook* hook_impl() const;
  HWND bar() const { return bar_; }
  // The framework's host while the fixture lives: the manager's hook and
  // the bar window.
  TestContentSourceHost& host() { return host_; }
  // Runs for every timer of the bar window but the retry timer (without
  // one, they run as any window's do).
  void set_timer_handler(std::function<void(WPARAM id)> handler) {
    timer_handler_ = std::move(handler);
  }
  lumora::ManualClock& clock() { return clock_; }
  // Retry ticks the bar window has run.
  int ticks() const { return ticks_; }
  // The administration object of a browser kind's application (made on
  // first use); no reference is kept.
  class CPCCSAppIContentSourceAdmin* Admin(LONG browser_kind);

 private:
  lumora::ManualClock clock_;
  const bool manual_clock_;
  TestContentSourceHost host_;
  std::function<void(WPARAM id)> timer_handler_;
  IUnknown* unknown_ = nullptr;
  IHook* hook_ = nullptr;
  IContentSourceMgr* mgr_ = nullptr;
  HWND bar_ = 0;
  int ticks_ = 0;
};

}  // namespace hub::testing
