// Window-procedure subclassing without a window class: any number of
// CSubclassWnd hooks can sit on one window, the last hooked first. The
// first hook's WindowProc sees each message; the default WindowProc hands
// it to the next hook, and the last one to the procedure the window had
// before the first hook (saved in every hook).
//
// CSubclassWndMap maps a window to its first hook, one map per process.
// When the window gets WM_NCDESTROY all its hooks are removed and the
// message goes to the saved procedure; a hook destroyed while still hooked
// unhooks itself first, so the map never points at a dead hook.
// REQUIRES: a window's hooks are added, removed and called on the window's
// thread; the map itself may be used from any thread.
#pragma once

#include <mutex>
#include <unordered_map>

#include "platform/mfc/CObject.h"
#include "platform/win_types.h"
#include "platform/windows/window.h"

class CSubclassWnd : public CObject {
 public:
  CSubclassWnd();
  ~CSubclassWnd() override;
  CSubclassWnd(const CSubclassWnd&) = delete;
  CSubclassWnd& operator=(const CSubclassWnd&) = delete;

  // Hooks `hwnd` (0: unhooks). False only for a handle that is no window
  // of this process, or when this hook already sits on another window.
  BOOL HookWindow(HWND hwnd);
  BOOL IsHooked() const { return m_hWnd != 0; }
  HWND GetHwnd() const { return m_hWnd; }

  // The message the thread is handling, passed on down the chain.
  LRESULT Default();

 protected:
  // Passes the message on: to the next hook, else the saved procedure.
  virtual LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  HWND m_hWnd = 0;

 private:
  friend class CSubclassWndMap;
  static LRESULT HookWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT CallSaved(UINT message, WPARAM wparam, LPARAM lparam);

  lumora::WindowHandler m_pOldWndProc;  // empty: DefWindowProc
  CSubclassWnd* m_pNext = nullptr;
};

class CSubclassWndMap {
 public:
  static CSubclassWndMap& GetHookMap();

  // The first hook of the window, or null.
  CSubclassWnd* Lookup(HWND hwnd);
  void Add(HWND hwnd, CSubclassWnd* hook);
  void Remove(CSubclassWnd* hook);
  void RemoveAll(HWND hwnd);

 private:
  std::mutex mu_;
  std::unordered_map<HWND, CSubclassWnd*> map_;  // guarded by mu_
};
