// The window table: making, finding, describing and destroying windows of
// this process, and the answers about published windows of other processes.
#include "platform/windows/window.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "platform/coding.h"
#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/text_case.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_internal.h"
#include "platform/windows/window_pos.h"

using namespace lumora::internal;

namespace lumora::internal {

namespace {

// Handles are handed out in blocks from a counter shared by the user's
// processes: the file "window-ids" in the runtime folder holds the next free
// handle as a fixed32. Handles stay in [kFirstHandle, kHandleLimit). A block
// belongs to the process and the counter file that gave it: a child made by
// fork() or a process whose root changes claims a block of its own.
constexpr uint32_t kFirstHandle = 0x10000;
constexpr uint32_t kHandleLimit = 0x1000000;
constexpr uint32_t kHandleBlock = 64;

std::mutex g_handle_mu;
uint32_t g_next_handle = 0;  // guarded by g_handle_mu
uint32_t g_block_end = 0;    // guarded by g_handle_mu
pid_t g_block_pid = 0;       // guarded by g_handle_mu
std::string g_block_file;    // guarded by g_handle_mu
// Starts of the blocks claimed by this process from g_block_file.
std::set<uint32_t>* g_claimed = new std::set<uint32_t>;  // guarded by g_handle_mu
uint64_t g_order = 0;                                    // guarded by g_windows_mu
HWND g_focus = 0;                                        // guarded by g_windows_mu

std::mutex g_class_mu;
std::map<std::string, WNDPROC>* g_classes = new std::map<std::string, WNDPROC>;  // g_class_mu

uint32_t ClaimBlock(const std::string& path) {
  UniqueFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd && flock(fd.get(), LOCK_EX) == 0) {
    char buf[4];
    uint32_t next = kFirstHandle;
    if (PreadFull(fd.get(), buf, 4, 0) == 4) next = DecodeFixed32(buf);
    if (next < kFirstHandle || next + kHandleBlock > kHandleLimit) next = kFirstHandle;
    EncodeFixed32(buf, next + kHandleBlock);
    if (lseek(fd.get(), 0, SEEK_SET) == 0 && WriteFull(fd.get(), buf, 4) == 4) return next;
  }
  // Without the shared counter, a random block keeps collisions unlikely.
  std::random_device rd;
  const uint32_t blocks = (kHandleLimit - kFirstHandle) / kHandleBlock;
  return kFirstHandle + (rd() % blocks) * kHandleBlock;
}

bool TextMatches(const char* want, const std::string& have) {
  return want == nullptr || have == want;
}

bool ClassMatches(const char* want, const std::string& have) {
  return want == nullptr || strcasecmp(want, have.c_str()) == 0;
}

INT CopyOut(const std::string& s, char* buffer, INT max_count) {
  if (buffer == nullptr || max_count <= 0) return 0;
  const size_t n = std::min(s.size(), static_cast<size_t>(max_count - 1));
  memcpy(buffer, s.data(), n);
  buffer[n] = '\0';
  return static_cast<INT>(n);
}

// This process's children of `parent` in the order they were made; those
// being destroyed only when asked for.
std::vector<HWND> Windows(HWND parent, bool with_destroying) {
  std::vector<std::pair<uint64_t, HWND>> found;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    for (const auto& [h, rec] : *g_windows) {
      if (rec->parent == parent && (with_destroying || !rec->destroying)) {
        found.emplace_back(rec->order, h);
      }
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<HWND> out;
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

void CollectSubtree(HWND root, std::vector<HWND>* out) {
  for (const auto& [h, rec] : *g_windows) {
    if (rec->parent == root) {
      out->push_back(h);
      CollectSubtree(h, out);
    }
  }
}

}  // namespace

std::shared_ptr<WindowRecord> FindRecord(HWND hwnd) {
  std::lock_guard<std::mutex> l(g_windows_mu);
  auto it = g_windows->find(hwnd);
  return it == g_windows->end() ? nullptr : it->second;
}

HWND AllocateHandle() {
  std::lock_guard<std::mutex> l(g_handle_mu);
  const std::string file = RuntimeDir() + "/window-ids";
  if (g_next_handle == g_block_end || g_block_pid != getpid() || g_block_file != file) {
    if (g_block_pid != getpid() || g_block_file != file) g_claimed->clear();
    g_next_handle = ClaimBlock(file);
    g_claimed->insert(g_next_handle);
    g_block_end = g_next_handle + kHandleBlock;
    g_block_pid = getpid();
    g_block_file = file;
  }
  return g_next_handle++;
}

bool HandleClaimedHere(HWND hwnd) {
  std::lock_guard<std::mutex> l(g_handle_mu);
  if (g_block_pid != getpid() || g_block_file != RuntimeDir() + "/window-ids") return false;
  auto it = g_claimed->upper_bound(hwnd);
  return it != g_claimed->begin() && hwnd - *std::prev(it) < kHandleBlock;
}

bool IsDescendant(HWND parent, HWND hwnd) {
  if (parent == 0) return false;
  std::lock_guard<std::mutex> l(g_windows_mu);
  for (int depth = 0; depth < 64; ++depth) {
    auto it = g_windows->find(hwnd);
    if (it == g_windows->end() || it->second->parent == 0) return false;
    if (it->second->parent == parent) return true;
    hwnd = it->second->parent;
  }
  return false;
}

LRESULT RunWindowHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  CheckHooks();
  WindowHandler handler;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    auto it = g_windows->find(hwnd);
    if (it == g_windows->end()) return 0;
    handler = it->second->handler;
  }
  const LRESULT result = handler ? handler(hwnd, message, wparam, lparam)
                                 : DefWindowProc(hwnd, message, wparam, lparam);
  RunCallWndProcRetHooks(hwnd, message, wparam, lparam, result);
  return result;
}

std::vector<HWND> ChildWindows(HWND parent) { return Windows(parent, false); }

}  // namespace lumora::internal

WORD RegisterClass(const WNDCLASS* wc) {
  if (wc == nullptr || wc->lpszClassName == nullptr || wc->lpszClassName[0] == '\0') return 0;
  std::string key = wc->lpszClassName;
  key = lumora::AsciiLower(key);
  std::lock_guard<std::mutex> l(g_class_mu);
  if (!g_classes->emplace(key, wc->lpfnWndProc).second) return 0;
  return static_cast<WORD>(0xC000 + g_classes->size());
}

namespace {

HWND MakeWindow(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                RECT rect, HWND parent, UINT id, lumora::WindowHandler handler) {
  auto rec = std::make_shared<WindowRecord>();
  rec->class_name = class_name != nullptr ? class_name : "";
  rec->text = window_name != nullptr ? window_name : "";
  rec->parent = parent;
  rec->id = id;
  rec->style = style & ~(WS_VISIBLE | WS_DISABLED);
  rec->ex_style = ex_style;
  rec->enabled = (style & WS_DISABLED) == 0;
  rec->visible = (style & WS_VISIBLE) != 0;
  rec->rect = rect;
  rec->handler = std::move(handler);
  rec->queue = CurrentQueue();
  rec->hwnd = AllocateHandle();
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    if (parent != 0 && g_windows->count(parent) == 0) return 0;
    // A handle still in use here, claimed under another runtime folder, is
    // skipped: one handle names one window of the process.
    while (g_windows->count(rec->hwnd) != 0) rec->hwnd = AllocateHandle();
    rec->order = ++g_order;
    (*g_windows)[rec->hwnd] = rec;
  }
  // The procedure is in place before WM_CREATE, as a class's would be.
  if (lumora::CallWindowHandler(rec->hwnd, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(rec->hwnd);
    return 0;
  }
  return rec->hwnd;
}

}  // namespace

HWND CreateWindowEx(DWORD ex_style, const char* class_name, const char* window_name, DWORD style,
                    INT x, INT y, INT width, INT height, HWND parent, UINT id) {
  lumora::WindowHandler handler;
  if (class_name != nullptr) {
    std::string key = class_name;
    key = lumora::AsciiLower(key);
    std::lock_guard<std::mutex> l(g_class_mu);
    auto it = g_classes->find(key);
    if (it != g_classes->end() && it->second != nullptr) handler = it->second;
  }
  return MakeWindow(ex_style, class_name, window_name, style, RECT{x, y, x + width, y + height},
                    parent, id, std::move(handler));
}

BOOL DestroyWindow(HWND hwnd) {
  std::vector<HWND> subtree;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    auto it = g_windows->find(hwnd);
    if (it == g_windows->end() || it->second->destroying) return FALSE;
    subtree.push_back(hwnd);
    CollectSubtree(hwnd, &subtree);
    for (HWND h : subtree) (*g_windows)[h]->destroying = true;
  }
  // WM_DESTROY goes to the window before its children, as it does on Win32.
  for (HWND h : subtree) lumora::CallWindowHandler(h, WM_DESTROY, 0, 0);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
    lumora::CallWindowHandler(*it, WM_NCDESTROY, 0, 0);
  }
  for (HWND h : subtree) {
    std::shared_ptr<WindowRecord> rec;
    {
      std::lock_guard<std::mutex> l(g_windows_mu);
      auto it = g_windows->find(h);
      if (it == g_windows->end()) continue;
      rec = it->second;
      g_windows->erase(it);
    }
    ForgetWindowInQueue(rec->queue, h);
    UnpublishWindowEndpoint(h);
  }
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (hwnd == 0 || hwnd == HWND_BROADCAST) return FALSE;
  if (FindRecord(hwnd)) return TRUE;
  return DescribeRemoteWindow(hwnd) ? TRUE : FALSE;
}

HWND FindWindow(const char* class_name, const char* window_name) {
  return FindWindowEx(0, 0, class_name, window_name);
}

HWND FindWindowEx(HWND parent, HWND child_after, const char* class_name, const char* window_name) {
  if (parent != 0 && !FindRecord(parent)) {
    return RemoteFindChild(parent, child_after, class_name, window_name);
  }
  bool passed = child_after == 0;
  // Children stay children until they are gone: a window being destroyed
  // still finds its children, as its handlers and hooks expect.
  for (HWND h : Windows(parent, parent != 0)) {
    if (!passed) {
      passed = h == child_after;
      continue;
    }
    auto rec = FindRecord(h);
    if (!rec) continue;
    std::lock_guard<std::mutex> l(g_windows_mu);
    if (ClassMatches(class_name, rec->class_name) && TextMatches(window_name, rec->text)) {
      return h;
    }
  }
  if (parent != 0) return 0;
  for (const RemoteWindow& w : ListRemoteWindows()) {
    if (!passed) {
      passed = w.hwnd == child_after;
      continue;
    }
    if (ClassMatches(class_name, w.class_name) && TextMatches(window_name, w.text)) return w.hwnd;
  }
  return 0;
}

HWND GetParent(HWND hwnd) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return rec->parent;
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return w->parent;
  return 0;
}

BOOL IsChild(HWND parent, HWND hwnd) { return IsDescendant(parent, hwnd) ? TRUE : FALSE; }

HWND GetDlgItem(HWND dialog, INT id) {
  if (dialog != 0 && !FindRecord(dialog)) return RemoteChild(dialog, id);
  std::lock_guard<std::mutex> l(g_windows_mu);
  HWND found = 0;
  uint64_t order = UINT64_MAX;
  for (const auto& [h, rec] : *g_windows) {
    if (rec->parent == dialog && rec->id == static_cast<UINT>(id) && rec->order < order) {
      found = h;
      order = rec->order;
    }
  }
  return found;
}

INT GetDlgCtrlID(HWND hwnd) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return static_cast<INT>(rec->id);
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return static_cast<INT>(w->id);
  return 0;
}

INT GetClassName(HWND hwnd, char* buffer, INT max_count) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return CopyOut(rec->class_name, buffer, max_count);
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return CopyOut(w->class_name, buffer, max_count);
  return 0;
}

INT GetWindowText(HWND hwnd, char* buffer, INT max_count) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return CopyOut(rec->text, buffer, max_count);
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return CopyOut(w->text, buffer, max_count);
  return 0;
}

INT GetWindowTextLength(HWND hwnd) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return static_cast<INT>(rec->text.size());
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return static_cast<INT>(w->text.size());
  return 0;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (!FindRecord(hwnd)) return FALSE;
  lumora::ScopedParam p(text != nullptr ? text : "");
  return SendMessage(hwnd, WM_SETTEXT, 0, p.param()) != 0 ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  auto rec = FindRecord(hwnd);
  if (!rec) return FALSE;
  bool was_disabled;
  bool changed;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    was_disabled = !rec->enabled;
    changed = rec->enabled != (enable != FALSE);
    rec->enabled = enable != FALSE;
  }
  if (changed) SendMessage(hwnd, WM_ENABLE, enable != FALSE ? TRUE : FALSE, 0);
  return was_disabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->enabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, INT command) {
  auto rec = FindRecord(hwnd);
  if (!rec) {
    BOOL was_visible = FALSE;
    return RemoteShow(hwnd, command, &was_visible) ? was_visible : FALSE;
  }
  bool was_visible;
  bool visible;
  DWORD old_style;
  DWORD style;
  RECT rect;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    was_visible = rec->visible;
    old_style = rec->style;
    switch (command) {
      case SW_HIDE:
        rec->visible = false;
        break;
      case SW_SHOWMINIMIZED:
      case SW_MINIMIZE:
        rec->visible = command == SW_SHOWMINIMIZED || rec->visible;
        rec->style = (rec->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
        break;
      case SW_SHOWMAXIMIZED:
        rec->visible = true;
        rec->style = (rec->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        break;
      case SW_SHOWNORMAL:
      case SW_RESTORE:
        rec->visible = true;
        rec->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
        break;
      default:
        rec->visible = true;
        break;
    }
    visible = rec->visible;
    style = rec->style;
    rect = rec->rect;
  }
  if (visible != was_visible) SendMessage(hwnd, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
  constexpr DWORD kSizeState = WS_MINIMIZE | WS_MAXIMIZE;
  if ((style & kSizeState) != (old_style & kSizeState)) {
    const WPARAM kind = (style & WS_MINIMIZE) != 0   ? SIZE_MINIMIZED
                        : (style & WS_MAXIMIZE) != 0 ? SIZE_MAXIMIZED
                                                     : SIZE_RESTORED;
    SendMessage(hwnd, WM_SIZE, kind,
                MAKELPARAM(static_cast<WORD>(rect.right - rect.left),
                           static_cast<WORD>(rect.bottom - rect.top)));
  }
  if (visible != was_visible || (style & kSizeState) != (old_style & kSizeState)) {
    UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    if (visible != was_visible) flags |= visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    WINDOWPOS pos{hwnd, 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  flags};
    lumora::ScopedParam p(&pos);
    SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, p.param());
  }
  return was_visible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) {
    auto w = DescribeRemoteWindow(hwnd);
    return w && (w->style & WS_VISIBLE) != 0 ? TRUE : FALSE;
  }
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->visible ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return (rec->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return (w->style & WS_MINIMIZE) != 0 ? TRUE : FALSE;
  return FALSE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  if (rect != nullptr && DesktopRect(hwnd, rect)) return TRUE;
  if (rect == nullptr) return FALSE;
  auto rec = FindRecord(hwnd);
  if (!rec) return RemoteRect(hwnd, rect) ? TRUE : FALSE;
  std::lock_guard<std::mutex> l(g_windows_mu);
  *rect = rec->rect;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
  auto rec = FindRecord(hwnd);
  if (!rec) {
    BOOL done = FALSE;
    return RemoteMove(hwnd, x, y, width, height, repaint, &done) ? done : FALSE;
  }
  RECT old;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    old = rec->rect;
    rec->rect = RECT{x, y, x + width, y + height};
  }
  if (old.left != x || old.top != y) {
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  }
  if (old.right - old.left != width || old.bottom - old.top != height) {
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height)));
  }
  return TRUE;
}

HWND SetFocus(HWND hwnd) {
  if (hwnd != 0 && !FindRecord(hwnd)) return 0;
  HWND previous;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    previous = g_focus;
    g_focus = hwnd;
  }
  if (previous != 0 && previous != hwnd && FindRecord(previous)) {
    // Another thread's window learns it asynchronously, so that no thread
    // waits here on one that is not pumping.
    if (GetWindowThreadProcessId(previous, nullptr) == lumora::CurrentThreadId()) {
      SendMessage(previous, WM_KILLFOCUS, hwnd, 0);
    } else {
      PostMessage(previous, WM_KILLFOCUS, hwnd, 0);
    }
  }
  if (hwnd != 0) SendMessage(hwnd, WM_SETFOCUS, previous, 0);
  return IsWindow(previous) ? previous : 0;
}

HWND GetFocus() {
  HWND focus;
  {
    std::lock_guard<std::mutex> l(g_windows_mu);
    focus = g_focus;
  }
  return FindRecord(focus) ? focus : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  auto rec = FindRecord(hwnd);
  if (!rec) return FALSE;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->menu = menu;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  if (auto rec = FindRecord(hwnd)) {
    std::lock_guard<std::mutex> l(g_windows_mu);
    return rec->menu;
  }
  if (auto w = DescribeRemoteWindow(hwnd)) return w->menu;
  return 0;
}

LONG GetWindowLong(HWND hwnd, INT index) {
  auto rec = FindRecord(hwnd);
  if (!rec) {
    if (index != GWL_STYLE && index != GWL_ID) return 0;
    auto w = DescribeRemoteWindow(hwnd);
    if (!w) return 0;
    return static_cast<LONG>(index == GWL_STYLE ? w->style : w->id);
  }
  std::lock_guard<std::mutex> l(g_windows_mu);
  switch (index) {
    case GWL_STYLE:
      return static_cast<LONG>(rec->style | (rec->visible ? WS_VISIBLE : 0) |
                               (rec->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE:
      return static_cast<LONG>(rec->ex_style);
    case GWL_ID:
      return static_cast<LONG>(rec->id);
    case GWL_USERDATA:
      return rec->user_data;
    default:
      return 0;
  }
}

LONG SetWindowLong(HWND hwnd, INT index, LONG value) {
  auto rec = FindRecord(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> l(g_windows_mu);
  LONG old = 0;
  switch (index) {
    case GWL_STYLE:
      old = static_cast<LONG>(rec->style | (rec->visible ? WS_VISIBLE : 0) |
                              (rec->enabled ? 0 : WS_DISABLED));
      rec->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
      rec->visible = (static_cast<DWORD>(value) & WS_VISIBLE) != 0;
      rec->enabled = (static_cast<DWORD>(value) & WS_DISABLED) == 0;
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(rec->ex_style);
      rec->ex_style = static_cast<DWORD>(value);
      break;
    case GWL_ID:
      old = static_cast<LONG>(rec->id);
      rec->id = static_cast<UINT>(value);
      break;
    case GWL_USERDATA:
      old = rec->user_data;
      rec->user_data = value;
      break;
    default:
      break;
  }
  return old;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  if (auto rec = FindRecord(hwnd)) {
    if (process_id != nullptr) *process_id = static_cast<DWORD>(getpid());
    return rec->queue->tid;
  }
  if (auto w = DescribeRemoteWindow(hwnd)) {
    if (process_id != nullptr) *process_id = w->process_id;
    return w->thread_id;
  }
  return 0;
}

namespace lumora {

HWND CreateWindowWithHandler(const char* class_name, const char* window_name, DWORD style,
                             HWND parent, UINT id, WindowHandler handler) {
  return MakeWindow(0, class_name, window_name, style, RECT{}, parent, id, std::move(handler));
}

WindowHandler SetWindowHandler(HWND hwnd, WindowHandler handler) {
  auto rec = FindRecord(hwnd);
  if (!rec) return nullptr;
  std::lock_guard<std::mutex> l(g_windows_mu);
  std::swap(rec->handler, handler);
  return handler;
}

LRESULT CallWindowHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return RunWindowHandler(hwnd, message, wparam, lparam);
}

INT GetCheck(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->check;
}

void SetCheck(HWND hwnd, INT check) {
  auto rec = FindRecord(hwnd);
  if (!rec) return;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->check = check;
}

std::vector<std::string> GetListItems(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return {};
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->items;
}

INT AddListItem(HWND hwnd, const std::string& item) {
  auto rec = FindRecord(hwnd);
  if (!rec) return -1;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->items.push_back(item);
  rec->item_checks.push_back(0);
  rec->item_data.push_back(0);
  return static_cast<INT>(rec->items.size() - 1);
}

void ResetList(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->items.clear();
  rec->item_checks.clear();
  rec->item_data.clear();
  rec->selection = -1;
}

INT GetListSelection(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return -1;
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->selection;
}

bool SetListSelection(HWND hwnd, INT index) {
  auto rec = FindRecord(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> l(g_windows_mu);
  if (index < 0 || static_cast<size_t>(index) >= rec->items.size()) {
    rec->selection = -1;
    return false;
  }
  rec->selection = index;
  return true;
}

RangeState GetRangeState(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return RangeState();
  std::lock_guard<std::mutex> l(g_windows_mu);
  return rec->range;
}

void SetRangeState(HWND hwnd, const RangeState& state) {
  auto rec = FindRecord(hwnd);
  if (!rec) return;
  std::lock_guard<std::mutex> l(g_windows_mu);
  rec->range = state;
  if (state.min <= state.max) rec->range.pos = std::clamp(state.pos, state.min, state.max);
}

INT GetItemCheck(HWND hwnd, INT index) {
  auto rec = FindRecord(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> l(g_windows_mu);
  if (index < 0 || static_cast<size_t>(index) >= rec->item_checks.size()) return 0;
  return rec->item_checks[index];
}

bool SetItemCheck(HWND hwnd, INT index, INT check) {
  auto rec = FindRecord(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> l(g_windows_mu);
  if (index < 0 || static_cast<size_t>(index) >= rec->item_checks.size()) return false;
  rec->item_checks[index] = check;
  return true;
}

LONG GetItemData(HWND hwnd, INT index) {
  auto rec = FindRecord(hwnd);
  if (!rec) return 0;
  std::lock_guard<std::mutex> l(g_windows_mu);
  if (index < 0 || static_cast<size_t>(index) >= rec->item_data.size()) return 0;
  return rec->item_data[index];
}

bool SetItemData(HWND hwnd, INT index, LONG data) {
  auto rec = FindRecord(hwnd);
  if (!rec) return false;
  std::lock_guard<std::mutex> l(g_windows_mu);
  if (index < 0 || static_cast<size_t>(index) >= rec->item_data.size()) return false;
  rec->item_data[index] = data;
  return true;
}

std::optional<WindowInfo> DescribeWindow(HWND hwnd) {
  auto rec = FindRecord(hwnd);
  if (!rec) return std::nullopt;
  std::lock_guard<std::mutex> l(g_windows_mu);
  WindowInfo info;
  info.hwnd = rec->hwnd;
  info.class_name = rec->class_name;
  info.text = rec->text;
  info.parent = rec->parent;
  info.id = rec->id;
  info.style = rec->style;
  info.enabled = rec->enabled;
  info.visible = rec->visible;
  info.rect = rec->rect;
  info.check = rec->check;
  info.items = rec->items;
  info.selection = rec->selection;
  info.thread_id = rec->queue->tid;
  return info;
}

std::vector<HWND> ListWindows(HWND parent) { return ChildWindows(parent); }

}  // namespace lumora
