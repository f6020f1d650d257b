// CSplashWnd: the splash window shown while the program starts: a pop-up of
// exactly the size of bitmap 205, centred, that hides itself on its first
// timer tick (750 ms). It paints the bitmap at its origin, at once when it
// shows. At most one exists at a time; a process-wide switch says whether
// the splash screen is enabled.
#pragma once

#include <memory>

#include "hub/controls/CDib.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

class CSplashWnd {
 public:
  static constexpr UINT kBitmap = 205;
  static constexpr UINT kTimer = 1;
  static constexpr UINT kTimerMs = 750;

  static void EnableSplashScreen(bool enable);
  // Only when enabled and none is shown.
  static void ShowSplashScreen(HWND parent);
  static void HideSplashScreen();
  // A key press or a mouse click anywhere hides the splash and is taken
  // (true) while one shows. The program does not call it: its start hides
  // the splash itself.
  static bool PreTranslateAppMessage(const MSG& msg);
  // The splash shown now, or null.
  static CSplashWnd* Current();

  HWND hwnd() const { return hwnd_; }

 private:
  friend std::default_delete<CSplashWnd>;
  CSplashWnd() = default;
  ~CSplashWnd();
  CSplashWnd(const CSplashWnd&) = delete;
  CSplashWnd& operator=(const CSplashWnd&) = delete;

  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam);

  CDib dib_;
  HWND hwnd_ = 0;
};
