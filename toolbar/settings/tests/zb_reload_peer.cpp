// The toolbar program's side of the reload notice, as a process of its own:
// it publishes its main thread and a window "ZBReloadPeer" owned by that
// thread, counts the notices (WM_USER+300 with 1 and 1) that reach the
// thread, and answers WM_APP with the count. It ends on WM_CLOSE or when
// its starter has gone.
#include "platform/kernel/process.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

constexpr UINT kReloadNotice = WM_USER + 300;

int g_notices = 0;

LRESULT Handler(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP) return g_notices;
  if (m == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(h, m, w, l);
}

}  // namespace

int main() {
  HWND h = lumora::CreateWindowWithHandler("ZBReloadPeer", "", 0, 0, 0, Handler);
  if (h == 0 || !lumora::PublishThread() || !lumora::PublishWindow(h)) return 2;
  SetTimer(h, 1, 1000, nullptr);  // wakes the loop to look for its starter
  MSG msg;
  while (!lumora::StarterGone() && GetMessage(&msg, 0, 0, 0)) {
    if (msg.hwnd == 0 && msg.message == kReloadNotice && msg.wParam == 1 && msg.lParam == 1) {
      ++g_notices;
    }
    DispatchMessage(&msg);
  }
  DestroyWindow(h);
  return 0;
}
