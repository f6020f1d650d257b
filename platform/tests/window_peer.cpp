// A second process for the cross-process window tests. It publishes a
// window titled "Lumora Trovix Indexer" (menu 5) with a child "Edit" 1001
// "address" holding a "Button" 7 "go", and its main thread, prints
// "<hwnd> <tid> <edit> <button>" and then one line per message it receives,
// and ends when WM_APP+1 arrives with the check value 0xC0001 in both
// parameters.
//
//   window_peer            serve this user
//   window_peer other-uid  present every peer as another user
//   window_peer placement  also print "changing x y cx cy", "changed x y cx
//                          cy", "move x y" and "activate state" for the
//                          window's placement messages; its position
//                          handler keeps its top at y >= 0. WM_APP+24
//                          prints "hung" and stops the thread for good.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

constexpr UINT kQuit = WM_APP + 1;
constexpr WPARAM kQuitCheck = 0xC0001;

bool g_placement = false;

// The placement messages, printed in "placement" mode.
void Placement(UINT m, WPARAM w, LPARAM l) {
  if (m == WM_WINDOWPOSCHANGING || m == WM_WINDOWPOSCHANGED) {
    auto* pos = static_cast<WINDOWPOS*>(lumora::ParamToPointer(l));
    if (pos == nullptr) return;
    printf("%s %d %d %d %d\n", m == WM_WINDOWPOSCHANGING ? "changing" : "changed", pos->x, pos->y,
           pos->cx, pos->cy);
    if (m == WM_WINDOWPOSCHANGING && pos->y < 0) pos->y = 0;
  } else if (m == WM_MOVE) {
    printf("move %d %d\n", GET_X_LPARAM(l), GET_Y_LPARAM(l));
  } else if (m == WM_ACTIVATE) {
    printf("activate %u\n", LOWORD(w));
  } else if (m == WM_APP + 24) {
    printf("hung\n");
    fflush(stdout);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  fflush(stdout);
}

LRESULT Handler(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_placement) Placement(m, w, l);
  switch (m) {
    case kQuit:
      if (w == kQuitCheck && static_cast<WPARAM>(l) == kQuitCheck) {
        printf("quit\n");
        PostQuitMessage(0);
      } else {
        printf("ignored %x %x\n", w, static_cast<unsigned>(l));
      }
      break;
    case WM_APP + 20:
      printf("sum\n");
      fflush(stdout);
      return static_cast<LRESULT>(w + l);
    case WM_COPYDATA: {
      auto* cds = static_cast<const COPYDATASTRUCT*>(lumora::ParamToPointer(l));
      if (cds == nullptr) return 0;
      printf("copydata %u %.*s\n", cds->dwData, static_cast<int>(cds->cbData),
             static_cast<const char*>(cds->lpData));
      fflush(stdout);
      return static_cast<LRESULT>(cds->cbData);
    }
    case WM_NULL:
      printf("null\n");
      break;
    case WM_APP + 22: {  // ask the caller's window while the caller waits
      HWND caller = FindWindow(nullptr, "Caller");
      return caller != 0 ? SendMessage(caller, WM_APP + 23, w, 0) + 1 : -1;
    }
    case WM_APP + 21:  // report the window's state
      printf("%s\n", IsIconic(h) ? "minimised" : "normal");
      break;
    default:
      return DefWindowProc(h, m, w, l);
  }
  fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "other-uid") == 0) {
    lumora::SetWindowCredentialSource([](int, lumora::PeerCredentials* out) {
      out->pid = 1;
      out->uid = getuid() + 1;
      out->gid = getgid();
      return true;
    });
  }
  g_placement = argc > 1 && strcmp(argv[1], "placement") == 0;
  HWND h = lumora::CreateWindowWithHandler("#32770", "Lumora Trovix Indexer", 0, 0, 0, Handler);
  if (h == 0 || !lumora::PublishWindow(h) || !lumora::PublishThread()) return 2;
  SetMenu(h, 5);
  HWND edit = CreateWindowEx(0, "Edit", "address", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, h, 1001);
  HWND button = CreateWindowEx(0, "Button", "go", WS_CHILD, 0, 0, 0, 0, edit, 7);
  printf("%u %u %u %u\n", h, lumora::CurrentThreadId(), edit, button);
  fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (msg.hwnd == 0) {
      printf("thread %x %u %d\n", msg.message, msg.wParam, static_cast<int>(msg.lParam));
      fflush(stdout);
    }
    DispatchMessage(&msg);
  }
  DestroyWindow(h);
  return static_cast<int>(msg.wParam);
}
