// Pending paints and the records of the latest painting; see paint.h.
#include "platform/windows/paint.h"

#include <memory>
#include <mutex>

#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

using namespace lumora::internal;

BOOL InvalidateRect(HWND hwnd, const RECT* /*rect*/, BOOL /*erase*/) {
  auto rec = FindRecord(hwnd);
  if (!rec) return FALSE;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    if (rec->paint_pending) return TRUE;
    rec->paint_pending = true;
  }
  PostMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  if (!lumora::PaintPending(hwnd)) return IsWindow(hwnd);
  MSG posted;
  PeekMessage(&posted, hwnd, WM_PAINT, WM_PAINT, PM_REMOVE);
  SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

lumora::DeviceContext* BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
  auto rec = FindRecord(hwnd);
  if (!rec || paint == nullptr) return nullptr;
  auto dc = std::make_shared<lumora::DeviceContext>();
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->paint_pending = false;
  rec->paint_dc = dc;
  paint->hdc = dc.get();
  paint->rcPaint = RECT{0, 0, rec->rect.right - rec->rect.left, rec->rect.bottom - rec->rect.top};
  return dc.get();
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  return FindRecord(hwnd) && paint != nullptr ? TRUE : FALSE;
}

namespace lumora {

void ValidateWindow(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->paint_pending = false;
}

bool PaintPending(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->paint_pending;
}

std::vector<DrawRecord> LastPaint(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return {};
  std::shared_ptr<DeviceContext> dc;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    dc = rec->paint_dc;
  }
  return dc ? dc->records() : std::vector<DrawRecord>{};
}

}  // namespace lumora
