// CPCBaseHookManager: owns the hook target window ("TIVHookTargetWindow" of
// class "TIVHookTargetClass", 10 by 10 far off screen, never shown, published
// so that hooked processes reach it) and the two system-wide hooks of the
// hook library. The window turns each hook event into OnHookMessage
// (window, message, value, extra), on the thread that made the window.
//
// HookEventBlock (WM_COPYDATA; the grammar is in toolbar/hook/
// hook_events.h): a block of more than kMaxHookEventBlock bytes, or whose
// data length exceeds what arrived, is dropped.
#pragma once

#include <string>

#include "hub/hooks/HookLibraryLoader.h"
#include "platform/windows/window.h"
#include "toolbar/hook/hook_events.h"

// The protocol's registered messages, registered once per process.
struct HookMessageIds {
  UINT posted;
  UINT min_max;
  UINT move;
  UINT size;
  UINT set_focus;
  UINT set_text;
  UINT close_destroy;
};
const HookMessageIds& HookMessages();

class CPCBaseHookManager {
 public:
  CPCBaseHookManager();
  CPCBaseHookManager(const CPCBaseHookManager&) = delete;
  CPCBaseHookManager& operator=(const CPCBaseHookManager&) = delete;
  // Destroys the hook target window.
  virtual ~CPCBaseHookManager();

  // Makes the hook target window (once), records it in the store and
  // installs both hooks. FALSE, with nothing installed, when the window
  // cannot be made or a hook cannot be set.
  virtual BOOL Install();
  // Records window 0 and removes both hooks; the window stays. TRUE.
  virtual BOOL Uninstall();
  virtual BOOL OnHookMessage(HWND window, UINT message, WPARAM value, LPARAM extra);

  HWND GetSafeHwnd() const { return hwnd_; }
  HHOOK msg_hook() const { return msg_hook_; }
  HHOOK wnd_hook() const { return wnd_hook_; }

 protected:
  // Makes the hook target window; 0 when it cannot be made.
  virtual HWND CreateTargetWindow();
  // The window's procedure; the result answers the sender.
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);
  // The loader the hooks come from.
  virtual HookLibraryLoader& Loader() { return HookLibraryLoader::Instance(); }

  HWND hwnd_ = 0;
  HHOOK msg_hook_ = 0;
  HHOOK wnd_hook_ = 0;
  LRESULT reply_ = 0;  // what the handler of a size request replied

 private:
  LRESULT OnCopyData(WPARAM wparam, LPARAM lparam);

  std::string block_;  // the last event block, copied before the reply
};
