// Internal to the window and message layer: the process's table of windows
// and thread queues, shared by window.cpp, message.cpp and the
// cross-process endpoints. Not exported.
//
// Locking: g_windows_mu guards the window table and the queue table. A
// queue's own mutex guards that queue. g_windows_mu is never held while a
// queue's mutex is taken; a queue's mutex may be held while g_windows_mu is
// taken. No lock is held while a window procedure runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/win_types.h"
#include "platform/windows/window_messages.h"
#include "platform/windows/window_types.h"

namespace lumora {
class DeviceContext;
class Menu;
}  // namespace lumora

namespace lumora::internal {

struct ThreadQueue;

// A message sent from another thread (or process) that its target thread
// has yet to run.
struct SentMessage {
  HWND hwnd = 0;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  // The waiting sender's queue; null when nobody waits (send-notify).
  std::shared_ptr<ThreadQueue> reply_to;
  bool done = false;   // guarded by reply_to->mu
  LRESULT result = 0;  // guarded by reply_to->mu
};

struct Timer {
  HWND hwnd = 0;
  UINT id = 0;
  uint32_t interval_ms = 0;
  uint64_t due_ms = 0;
  uint64_t seq = 0;  // order of setting, breaks ties between equal due times
  TIMERPROC proc = nullptr;
  std::function<void(HWND, UINT)> callback;
};

struct ThreadQueue {
  explicit ThreadQueue(DWORD id) : tid(id) {}

  const DWORD tid;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<MSG> posted;                             // guarded by mu
  std::deque<std::shared_ptr<SentMessage>> incoming;  // guarded by mu
  bool quit = false;                                  // guarded by mu
  INT quit_code = 0;                                  // guarded by mu
  std::vector<Timer> timers;                          // guarded by mu
  uint64_t timer_seq = 0;                             // guarded by mu
  UINT next_thread_timer_id = 0;                      // guarded by mu
  bool alive = true;                                  // guarded by mu
  // Set by WakeMessageWait, taken by the thread's WaitRunningMessages.
  bool wait_woken = false;  // guarded by mu

  // Owner thread only: the sent messages being run, innermost last.
  std::vector<std::shared_ptr<SentMessage>> in_send;
};

struct WindowRecord {
  HWND hwnd = 0;
  std::string class_name;
  std::string text;
  HWND parent = 0;
  UINT id = 0;
  DWORD style = 0;
  DWORD ex_style = 0;
  bool enabled = true;
  bool visible = false;
  bool destroying = false;
  RECT rect{};
  INT check = 0;
  std::vector<std::string> items;
  INT selection = -1;
  std::vector<INT> item_checks;  // one per item
  std::vector<LONG> item_data;   // one per item
  RangeState range;
  UINT text_limit = 0;  // an edit's, for a person's typing; 0 none
  LONG user_data = 0;
  HMENU menu = 0;
  // Kept for their windows by DefWindowProc; see window_look.h, paint.h.
  uint32_t icons[2] = {0, 0};               // ICON_SMALL, ICON_BIG
  uint32_t font = 0;                        // HFONT
  uint32_t images[2] = {0, 0};              // IMAGE_BITMAP, IMAGE_ICON
  LONG dropped_width = 0;                   // 0: the combo box's own
  bool paint_pending = false;               // WM_PAINT posted, not yet painted
  std::shared_ptr<DeviceContext> paint_dc;  // the latest BeginPaint's
  HWND last_popup = 0;                      // the owned pop-up activated last (desktop.cpp)
  // Made by the first GetSystemMenu; the window's own thread changes it.
  std::shared_ptr<Menu> system_menu;  // guarded by g_windows_mu (the pointer)
  uint64_t order = 0;                 // creation order
  WindowHandler handler;
  std::shared_ptr<ThreadQueue> queue;  // the owning thread's
};

// Guards g_windows and g_queues.
extern std::mutex g_windows_mu;
extern std::map<HWND, std::shared_ptr<WindowRecord>>* g_windows;
extern std::map<DWORD, std::weak_ptr<ThreadQueue>>* g_queues;

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The queue of a live thread of this process, or null.
std::shared_ptr<ThreadQueue> FindQueue(DWORD tid);
// The record of a window of this process, or null.
std::shared_ptr<WindowRecord> FindRecord(HWND hwnd);

// Queue operations for the endpoints: deliver as if from this process.
// Queues `msg` unless the queue has ended. `while_held`, when given, runs
// once the message is queued and before the queue's thread can take it.
bool PostToQueue(const std::shared_ptr<ThreadQueue>& q, const MSG& msg,
                 const std::function<void()>& while_held = nullptr);
// Sends to a window of this process from the calling thread; false when the
// handler did not run before the deadline (UINT64_MAX: no bound).
bool SendLocal(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, uint64_t deadline_ms,
               LRESULT* result);

// What IsChild, CallWindowHandler and ListWindows answer (window.cpp), for
// the message layer beneath window.h.
bool IsDescendant(HWND parent, HWND hwnd);
LRESULT RunWindowHandler(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
std::vector<HWND> ChildWindows(HWND parent);

// Runs one message sent to the calling thread, if one waits; true when it
// ran one. For waits that must keep the thread answering sends.
bool RunOneIncoming();

// Forgets the window's timers and the messages posted to it (DestroyWindow).
void ForgetWindowInQueue(const std::shared_ptr<ThreadQueue>& q, HWND hwnd);

// A window of another process, as its endpoint describes it.
struct RemoteWindow {
  HWND hwnd = 0;
  std::string class_name;
  std::string text;
  DWORD style = 0;
  DWORD thread_id = 0;
  DWORD process_id = 0;
  HWND parent = 0;  // 0 for the published window itself
  UINT id = 0;
  HMENU menu = 0;
};

// A control of another process beyond its description: what a view shows.
struct RemoteControlState {
  INT check = 0;
  INT selection = -1;
  INT min = 0;
  INT max = 0;
  INT pos = 0;
  std::vector<std::string> items;
  std::vector<INT> item_checks;  // one per item
};

// Global hooks (hook.cpp). CheckHooks loads and unloads hook libraries
// when the hooks changed; it is cheap when they did not.
void CheckHooks();
void RunCallWndProcRetHooks(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT result);
void RunGetMessageHooks(MSG* msg, UINT remove);

// The cross-process side (window_endpoint.cpp). Each returns false when the
// handle names no reachable published window or thread. A handle reaches
// its window whatever the window's installation; a listing (what
// FindWindow walks) holds this installation's windows, a broadcast's the
// whole desktop's.
std::vector<RemoteWindow> ListRemoteWindows(bool whole_desktop = false);
// Any window of a published tree: the published window or one inside it.
std::optional<RemoteWindow> DescribeRemoteWindow(HWND hwnd);
// GetDlgItem and FindWindowEx under a window of a published tree; 0 when
// there is no such child or no such tree.
HWND RemoteChild(HWND parent, INT id);
HWND RemoteFindChild(HWND parent, HWND child_after, const char* class_name,
                     const char* window_name);
bool RemotePost(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
bool RemoteSend(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, uint64_t deadline_ms,
                LRESULT* result);
bool RemotePostThread(DWORD tid, UINT message, WPARAM wparam, LPARAM lparam);
// ShowWindow on a published window; *was_visible as ShowWindow returns.
bool RemoteShow(HWND hwnd, INT command, BOOL* was_visible);
// SetWindowPos, MoveWindow and SetForegroundWindow on a published window,
// run by its process; *result as the call returns there.
bool RemotePosition(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags,
                    BOOL* result);
bool RemoteMove(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL repaint, BOOL* result);
bool RemoteForeground(HWND hwnd, BOOL* result);
// GetWindowRect of any window of a published tree.
bool RemoteRect(HWND hwnd, RECT* rect);
// The state of a control of a published tree (at most kMaxWireItems items,
// each cut to kMaxWireText bytes).
std::optional<RemoteControlState> RemoteState(HWND hwnd);
// Changes a control of a published tree as a person's input would, run in
// its process: `change` as in window_wire.h; `text` for a text change.
bool RemoteChangeControl(HWND hwnd, uint32_t change, WPARAM wparam, LPARAM lparam,
                         const std::string& text);
// Sends WM_COMMAND or WM_NOTIFY to any window of a published tree.
bool RemoteSendInTree(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
// Called by DestroyWindow and when a thread ends.
void UnpublishWindowEndpoint(HWND hwnd);
void UnpublishThreadEndpoint(DWORD tid);

// What a window endpoint asks of the controls whose models live above this
// layer (platform/controls/): a tree's items in tree order, at most `cap`,
// with their texts and state images; moving a tree's pointer onto its
// item at `index` in that order (false: no such item); what typing `text`
// into an edit leaves. The controls set them as the library loads
// (controls/control_answers.cpp); until then trees show no items and
// typing is taken whole.
struct ControlAnswers {
  void (*tree_items)(HWND tree, size_t cap, std::vector<std::string>* texts,
                     std::vector<INT>* states) = nullptr;
  bool (*point_tree)(HWND tree, size_t index, UINT flags) = nullptr;
  std::string (*typed_text)(HWND edit, std::string text) = nullptr;
};
void SetControlAnswers(const ControlAnswers& answers);

// The bound of a cross-process send and of each broadcast send, in ms.
uint32_t CrossProcessTimeoutMs();

// A new window handle, unique among this user's processes.
HWND AllocateHandle();
// True when the handle lies in a block this process claimed from the
// current counter: no other process has a window by that handle.
bool HandleClaimedHere(HWND hwnd);

// The screen as the desktop window's rectangle (desktop.cpp); false for any
// other handle.
bool DesktopRect(HWND hwnd, RECT* rect);

}  // namespace lumora::internal
