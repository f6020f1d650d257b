// ContentSourceHost: what the content-source framework needs of the program
// that runs it. The framework's objects are made by class id, with no
// arguments, so they reach the program through the one host the program
// gives the framework at its start; without one, each call answers as a
// program with no bar, no manager and no hook manager would.
#pragma once

#include "platform/win_types.h"

class IHook;

class ContentSourceHost {
 public:
  virtual ~ContentSourceHost() = default;
  // The bar dialog's window, which receives the pages browsers echo and
  // carries the manager's retry timer; 0 when there is none.
  virtual HWND GetBarWindow() const = 0;
  // The program's manager, as the hook interface; no new reference.
  virtual IHook* GetHook() const = 0;
  // The hook manager's browser-subscription switch.
  virtual void SetBrowserSubscription(BOOL on) = 0;
  // The DDE display option (nonzero: item arguments in hex).
  virtual int DDEDisplayOption() const = 0;
};

// The framework's host; never null.
ContentSourceHost& FrameworkHost();
// Gives the framework `host` (null: none) and returns the one it had
// (null when it had none). The caller keeps `host` alive while it is set.
ContentSourceHost* SetFrameworkHost(ContentSourceHost* host);
