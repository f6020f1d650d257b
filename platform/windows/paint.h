// Painting as messages. Nothing is drawn on a screen: InvalidateRect marks
// a window of this process for painting and posts it one WM_PAINT until it
// paints; its handler paints between BeginPaint and EndPaint into a device
// context (platform/windows/gdi.h) whose records stay with the window until its
// next paint, so that tests read what was painted. A window that does not
// paint is validated by DefWindowProc.
#pragma once

#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/gdi.h"

constexpr UINT WM_PAINT = 0x000F;

struct PAINTSTRUCT {
  lumora::DeviceContext* hdc;  // owned by the window; valid until the next BeginPaint
  RECT rcPaint;                // the window's client area
};

// `rect` and `erase` are accepted for their callers' sake: the whole
// window is painted. FALSE for no window of this process.
PLATFORM_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// Paints a window that waits for it at once: its posted WM_PAINT is taken
// from the calling thread's queue and sent instead. REQUIRES: the calling
// thread owns the window.
PLATFORM_EXPORT BOOL UpdateWindow(HWND hwnd);
// A fresh context for the window's painting; validates the window.
PLATFORM_EXPORT lumora::DeviceContext* BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
PLATFORM_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

namespace lumora {

// Clears the window's pending paint.
PLATFORM_EXPORT void ValidateWindow(HWND hwnd);
// Whether the window waits for its WM_PAINT.
PLATFORM_EXPORT bool PaintPending(HWND hwnd);
// What the window's latest painting recorded; empty when it never painted.
PLATFORM_EXPORT std::vector<DrawRecord> LastPaint(HWND hwnd);

}  // namespace lumora
