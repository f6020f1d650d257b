// Test support for the content-source manager and its users: a manager
// made through its class identifier and handed to the application object,
// a window that plays the bar dialog (retry timer 18513, index queue timer
// 18512 and pages posted as WM_USER+17490), a manual clock, and a command object that records the
// pages it is handed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hub/commands/CPCPlugIn.h"
#include "hub/contentsource/CPCCSMgrIContentSourceMgr.h"
#include "hub/contentsource/CPCCSMgrIHook.h"
#include "platform/clock.h"

namespace hub::testing {

struct DeliveredPage {
  LONG kind;
  std::string url;
};

// Keeps every content it is handed until it goes (or releases at once).
class RecordingPlugIn : public CPCPlugIn {
 public:
  explicit RecordingPlugIn(bool keep = false) : keep_(keep) {}
  ~RecordingPlugIn() override;
  ULONG OnContent(LONG kind, IContent* content) override;
  void Attach(IContentSourceMgr* manager) override;
  void Detach(IContentSourceMgr* manager) override;

  std::vector<DeliveredPage> pages;
  std::function<void()> on_content;  // runs inside OnContent
  LONG attach_kind = 1;              // what Attach subscribes to

 private:
  const bool keep_;
  std::vector<IContent*> kept_;
};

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
  lumora::ManualClock& clock() { return clock_; }
  // Retry ticks the bar window has run.
  int ticks() const { return ticks_; }
  // The administration object of a browser kind's application (made on
  // first use); no reference is kept.
  class CPCCSAppIContentSourceAdmin* Admin(LONG browser_kind);

 private:
  lumora::ManualClock clock_;
  const bool manual_clock_;
  IUnknown* unknown_ = nullptr;
  IHook* hook_ = nullptr;
  IContentSourceMgr* mgr_ = nullptr;
  HWND bar_ = 0;
  int ticks_ = 0;
};

}  // namespace hub::testing
