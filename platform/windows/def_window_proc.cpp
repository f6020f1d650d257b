// DefWindowProc: what a window whose procedure passes a message on gets.
// It closes, keeps the text and the look values of window_look.h, validates
// a paint and enters context-help mode; everything else gives 0.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/windows/context_help.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/paint.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"
#include "platform/windows/window_look.h"

using namespace lumora::internal;

namespace {

// The values DefWindowProc keeps for a window: its icons, font, button
// image and drop-down width. A set returns the previous value (the width
// set, for the drop-down). REQUIRES: g_windows_mu held.
LRESULT KeptValue(WindowRecord* rec, UINT message, WPARAM wparam, LPARAM lparam) {
  const size_t which = wparam == 0 ? 0 : 1;
  const auto swap = [&](uint32_t* slot) {
    const uint32_t old = *slot;
    *slot = static_cast<uint32_t>(lparam);
    return static_cast<LRESULT>(old);
  };
  switch (message) {
    case WM_SETICON:
      return swap(&rec->icons[which]);
    case WM_GETICON:
      return static_cast<LRESULT>(rec->icons[which]);
    case WM_SETFONT:
      rec->font = static_cast<uint32_t>(wparam);
      return 0;
    case WM_GETFONT:
      return static_cast<LRESULT>(rec->font);
    case BM_SETIMAGE:
      return swap(&rec->images[which]);
    case BM_GETIMAGE:
      return static_cast<LRESULT>(rec->images[which]);
    case CB_SETDROPPEDWIDTH:
      rec->dropped_width = std::max<LONG>(0, static_cast<LONG>(wparam));
      return rec->dropped_width;
    case CB_GETDROPPEDWIDTH:
      return rec->dropped_width != 0 ? rec->dropped_width : rec->rect.right - rec->rect.left;
    default:
      return 0;
  }
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      auto rec = FindRecord(hwnd);
      if (!rec) return FALSE;
      const char* text = static_cast<const char*>(lumora::ParamToPointer(lparam));
      std::lock_guard<std::mutex> l(g_windows_mu);
      rec->text = text != nullptr ? text : "";
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buffer = static_cast<char*>(lumora::ParamToPointer(lparam));
      if (buffer == nullptr || wparam == 0) return 0;
      return GetWindowText(hwnd, buffer, static_cast<INT>(wparam));
    }
    case WM_GETTEXTLENGTH:
      return GetWindowTextLength(hwnd);
    case WM_SETICON:
    case WM_GETICON:
    case WM_SETFONT:
    case WM_GETFONT:
    case BM_SETIMAGE:
    case BM_GETIMAGE:
    case CB_SETDROPPEDWIDTH:
    case CB_GETDROPPEDWIDTH: {
      auto rec = FindRecord(hwnd);
      if (!rec) return 0;
      std::lock_guard<std::mutex> l(g_windows_mu);
      return KeptValue(rec.get(), message, wparam, lparam);
    }
    case WM_PAINT:
      lumora::ValidateWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      if (wparam == SC_CONTEXTHELP) lumora::EnterContextHelp(hwnd);
      return 0;
    default:
      return 0;
  }
}
