// A browser stand-in, built as netscape, iexplore, explorer and
// notabrowser. Arguments: a pattern row (1-10) or "explore" (an IE4 tree in
// an "ExploreWClass" frame), then optionally an address-box row. It builds
// the frame and a control window ("FakeBrowserControl"), publishes both,
// and runs its message loop. A test drives it with WM_COPYDATA: dwData a
// command below, the data its decimal arguments; the result answers.
// With "dde" alone it is a browser's remote-control side on the DDE bus.
//
// Copy requests (WM_COMMAND 123170 or 41026 to the frame; message 49247 to
// the frame, then WM_COMMAND 13 to its "HTML_Internet Explorer" window) put
// the selected text on the user's clipboard after the delay kSelect set,
// or never; kRequests tells which requests arrived. Messages from other
// processes reach only published top-level windows, so message 49247
// copies as well.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/com/url_cache.h"
#include "platform/kernel/process.h"
#include "platform/testing/fake_dde_browser.h"
#include "platform/windows/clipboard.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/hook/tests/fake_browser_commands.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace {

using namespace tivhook::testing::fake_browser;

constexpr UINT kCopyTimer = 1;

HWND g_frame = 0;
HWND g_edit = 0;
HWND g_control = 0;
int g_copy_delay_ms = -1;
std::string g_selection;
LRESULT g_requests = 0;

void PutSelection() {
  if (!OpenClipboard(g_frame)) return;
  EmptyClipboard();
  lumora::SetClipboardText(g_selection);
  CloseClipboard();
}

void OnCopyRequest(LRESULT request) {
  g_requests |= request;
  if (g_copy_delay_ms < 0) return;
  if (g_copy_delay_ms == 0) {
    PutSelection();
    return;
  }
  lumora::SetTimerCallback(g_control, kCopyTimer, static_cast<UINT>(g_copy_delay_ms),
                           [](HWND hwnd, UINT id) {
                             KillTimer(hwnd, id);
                             PutSelection();
                           });
}

LRESULT HtmlView(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && wparam == 13) {
    OnCopyRequest(kExplorer3Copy);
    return 0;
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

bool HookLibraryMapped() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("libTivHook.so") != std::string::npos) return true;
  }
  return false;
}

LRESULT Control(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_CLOSE) {
    PostQuitMessage(0);
    return 0;
  }
  if (message != WM_COPYDATA) return DefWindowProc(hwnd, message, wparam, lparam);
  const auto* copy = static_cast<const COPYDATASTRUCT*>(lumora::ParamToPointer(lparam));
  if (copy == nullptr) return 0;
  const std::string args(static_cast<const char*>(copy->lpData), copy->cbData);
  std::istringstream in(args);
  int a = 0, b = 0;
  in >> a >> b;
  RECT r{};
  GetWindowRect(g_frame, &r);
  switch (copy->dwData) {
    case kMove:
      return MoveWindow(g_frame, a, b, r.right - r.left, r.bottom - r.top, TRUE);
    case kSize:
      return MoveWindow(g_frame, r.left, r.top, a, b, TRUE);
    case kMinimize:
      ShowWindow(g_frame, SW_MINIMIZE);
      return 1;
    case kMaximize:
      ShowWindow(g_frame, SW_SHOWMAXIMIZED);
      return 1;
    case kRestore:
      ShowWindow(g_frame, SW_RESTORE);
      return 1;
    case kShow:
      ShowWindow(g_frame, SW_SHOW);
      return 1;
    case kHide:
      ShowWindow(g_frame, SW_HIDE);
      return 1;
    case kFocus:
      SetFocus(g_frame);
      return 1;
    case kAddress:
      return g_edit != 0 && SetWindowText(g_edit, args.c_str());
    case kClose:
      return PostMessage(g_frame, WM_CLOSE, 0, 0);
    case kLoaded:
      return HookLibraryMapped() ? 1 : 0;
    case kCache:
    case kCacheTyped: {
      size_t end = args.find('\n');
      if (end == std::string::npos) return 0;
      const std::string url = args.substr(0, end);
      std::string type = "text/html";
      if (copy->dwData == kCacheTyped) {
        const size_t start = end + 1;
        end = args.find('\n', start);
        if (end == std::string::npos) return 0;
        type = args.substr(start, end - start);
      }
      return !lumora::AddUrlCacheEntry(url, "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n\r\n",
                                       args.substr(end + 1))
                  .empty();
    }
    case kSelect: {
      const size_t blank = args.find(' ');
      g_copy_delay_ms = a;
      g_selection = blank == std::string::npos ? "" : args.substr(blank + 1);
      return 1;
    }
    case kRequests:
      return g_requests;
    case kHtmlView: {
      HWND view = FindWindowEx(g_frame, 0, "Shell DocObject View", nullptr);
      HWND html = lumora::CreateWindowWithHandler("HTML_Internet Explorer", "", WS_CHILD, view,
                                                  32626, HtmlView);
      return html != 0 ? 1 : 0;
    }
    default:
      return 0;
  }
}

// "dde": the browser's remote-control side, with window 1 showing
// about:blank; it serves until its starter ends or it is ended.
int ServeDde(const std::string& program) {
  using lumora::testing::FakeBrowserKind;
  const FakeBrowserKind kind = program.find("iexplore") != std::string::npos
                                   ? FakeBrowserKind::kExplorer
                                   : FakeBrowserKind::kNavigator;
  lumora::testing::FakeDdeBrowser browser(kind);
  if (!browser.ok()) return 3;
  browser.AddWindow(1, "about:blank", "Blank");
  MSG msg;
  while (!lumora::StarterGone() && GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::string(argv[1]) == "dde") return ServeDde(argv[0]);
  tivhook::testing::FrameOptions options;
  int row = 10;
  if (std::string(argv[1]) == "explore") {
    options.frame_class = "ExploreWClass";
  } else {
    row = std::atoi(argv[1]);
  }
  const auto frame = tivhook::testing::BuildPatternFrame(row, options);
  g_frame = frame.top;
  if (argc > 2) g_edit = tivhook::testing::BuildAddressBox(g_frame, std::atoi(argv[2]));
  MoveWindow(g_frame, 10, 10, 400, 300, FALSE);
  HWND control = lumora::CreateWindowWithHandler("FakeBrowserControl", "", 0, 0, 0, Control);
  g_control = control;
  // The frame hears the copy requests and passes on everything else.
  auto frame_handler = std::make_shared<lumora::WindowHandler>();
  *frame_handler = lumora::SetWindowHandler(
      g_frame, [frame_handler](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_COMMAND && (wparam == 123170 || wparam == 41026)) {
          OnCopyRequest(wparam == 123170 ? kNavigatorCopy : kExplorer4Copy);
          return LRESULT{0};
        }
        if (message == 49247) {
          OnCopyRequest(kExplorer3Prepare);
          return LRESULT{0};
        }
        return *frame_handler ? (*frame_handler)(hwnd, message, wparam, lparam)
                              : DefWindowProc(hwnd, message, wparam, lparam);
      });
  if (!lumora::PublishWindow(g_frame) || !lumora::PublishWindow(control)) return 3;
  MSG msg;
  while (!lumora::StarterGone() && GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
  return 0;
}
