// The endpoints of published windows and threads, and the sending side of
// messages to other processes. The frames are described in window_wire.h.
#include "platform/windows/window_endpoint.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/coding.h"
#include "platform/files/paths.h"
#include "platform/hex_digit.h"
#include "platform/kernel/clock.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_internal.h"
#include "platform/windows/window_wire.h"

namespace lumora {

namespace {

using internal::RemoteWindow;

static_assert(kMaxCopyData == internal::kMaxWireCopyData);

// How often a thread waiting on another process looks for sends to itself.
constexpr int kPumpSliceMs = 5;
// Requests of one endpoint served at once on threads of their own; more
// wait for the accepting thread.
constexpr int kMaxServing = 32;
// An endpoint nobody answers on is removed only when it is older than
// this, so that one being set up is left alone.
constexpr time_t kStaleAfterSeconds = 1;

struct Endpoint {
  HWND hwnd = 0;  // 0 for a thread endpoint
  DWORD tid = 0;  // the thread of a thread endpoint
  UnixListener listener;
  std::thread accept_thread;
  std::atomic<int> serving{0};  // requests being served on threads of their own
};

std::mutex g_mu;
std::map<std::string, std::shared_ptr<Endpoint>>* g_endpoints =
    new std::map<std::string, std::shared_ptr<Endpoint>>;  // guarded by g_mu
CredentialSource* g_credentials = new CredentialSource;    // guarded by g_mu
std::atomic<uint32_t> g_timeout_ms{5000};
// Windows inside the published trees of other processes, each with the
// published window whose endpoint answered for it last. Only a hint: an
// endpoint that no longer answers for a window drops its entry.
std::map<HWND, HWND>* g_tree_owner = new std::map<HWND, HWND>;  // guarded by g_mu
constexpr size_t kMaxTreeOwners = 4096;
// Set once as the library loads, before any endpoint serves, by the
// controls room (platform/controls/control_answers.cpp), which stands above
// this one: what an endpoint answers about a tree, a list view or a typed
// text comes from there without an upward include.
constinit internal::ControlAnswers g_controls;

std::string WindowEndpointName(HWND hwnd) {
  char buf[32];
  snprintf(buf, sizeof buf, "window-%06x", hwnd);
  return buf;
}

std::string ThreadEndpointName(DWORD tid) {
  char buf[32];
  snprintf(buf, sizeof buf, "thread-%u", tid);
  return buf;
}

// A window endpoint's file name, "window-XXXXXX-<installation key>": its
// handle into *hwnd, its key into *key.
bool ParseWindowName(std::string_view name, HWND* hwnd, std::string_view* key) {
  constexpr std::string_view kPrefix = "window-";
  constexpr size_t kHexDigits = 6, kKeyDigits = 16;
  if (name.size() != kPrefix.size() + kHexDigits + 1 + kKeyDigits ||
      name.substr(0, kPrefix.size()) != kPrefix || name[kPrefix.size() + kHexDigits] != '-') {
    return false;
  }
  HWND value = 0;
  for (char c : name.substr(kPrefix.size(), kHexDigits)) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return false;
    value = value * 16 + static_cast<HWND>(digit);
  }
  *hwnd = value;
  *key = name.substr(name.size() - kKeyDigits);
  return true;
}

// The published windows' endpoints in the runtime folder, with their
// handles, of this installation only or of the whole desktop.
std::vector<std::pair<HWND, std::string>> WindowEndpoints(bool whole_desktop) {
  const std::string dir = RuntimeDir();
  const std::string own = InstallationKey();
  std::vector<std::pair<HWND, std::string>> found;
  std::unique_ptr<DIR, int (*)(DIR*)> listing(opendir(dir.c_str()), closedir);
  if (!listing) return found;
  while (const dirent* e = readdir(listing.get())) {
    HWND h = 0;
    std::string_view key;
    if (ParseWindowName(e->d_name, &h, &key) && (whole_desktop || key == own)) {
      found.emplace_back(h, dir + "/" + e->d_name);
    }
  }
  return found;
}

// The endpoint of published window `hwnd`. Handles are the desktop's: one
// that the desktop named (the foreground, the z-order, a hook, a reply)
// reaches its window whatever its installation, so a window of another
// installation is looked for once this one's is not there.
std::string WindowPath(HWND hwnd) {
  const std::string own = InstallationEndpointPath(WindowEndpointName(hwnd));
  struct stat st;
  if (own.empty() || lstat(own.c_str(), &st) == 0) return own;
  for (auto& [h, path] : WindowEndpoints(true)) {
    if (h == hwnd) return path;
  }
  return own;
}

std::string ThreadPath(DWORD tid) { return EndpointPath(ThreadEndpointName(tid)); }

// System messages below WM_USER whose parameters are plain values. Any
// other one may carry a pointer token, which means nothing in another
// process (WM_COPYDATA is carried with its data).
bool CrossesProcesses(UINT message) {
  if (message >= WM_USER) return true;
  switch (message) {
    case WM_NULL:
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_ENABLE:
    case WM_CLOSE:
    case WM_QUERYENDSESSION:
    case WM_QUIT:
    case WM_ENDSESSION:
    case WM_SHOWWINDOW:
    case WM_COPYDATA:
    case WM_COMMAND:
    case WM_NOTIFY:  // its NMHDR carried; sent only
    case WM_SYSCOMMAND:
    case WM_TIMER:
    case WM_KEYDOWN:  // key code and key data
      return true;
    default:
      return false;
  }
}

int RemainingMs(uint64_t deadline_ms) {
  if (deadline_ms == UINT64_MAX) return -1;
  const uint64_t now = GetClock()->NowMs();
  if (now >= deadline_ms) return 0;
  return static_cast<int>(std::min<uint64_t>(deadline_ms - now, INT32_MAX));
}

void Reply(UnixSocket& sock, uint8_t status, LRESULT result = 0) {
  internal::WindowReply r;
  r.status = status;
  r.result = result;
  sock.SendFrame(internal::EncodeWindowReply(r), static_cast<int>(g_timeout_ms.load()));
}

// A window endpoint answers questions about every window of its tree.
bool InTree(const Endpoint& ep, HWND target) {
  return ep.hwnd != 0 && (target == ep.hwnd || IsChild(ep.hwnd, target));
}

void ServeDescribe(HWND target, UnixSocket& sock) {
  auto info = DescribeWindow(target);
  if (!info) return Reply(sock, internal::kWireNoTarget);
  internal::WindowReply r;
  r.status = internal::kWireDone;
  r.has_window = true;
  r.window.class_name = info->class_name;
  r.window.text = info->text;
  r.window.style = static_cast<DWORD>(GetWindowLong(target, GWL_STYLE));
  r.window.thread_id = info->thread_id;
  r.window.process_id = static_cast<DWORD>(getpid());
  r.window.parent = info->parent;
  r.window.id = info->id;
  r.window.menu = GetMenu(target);
  sock.SendFrame(internal::EncodeWindowReply(r), static_cast<int>(g_timeout_ms.load()));
}

bool IsTree(HWND hwnd) {
  auto info = DescribeWindow(hwnd);
  return info && info->class_name == "SysTreeView32";
}

void ServeState(HWND target, UnixSocket& sock) {
  auto info = DescribeWindow(target);
  if (!info) return Reply(sock, internal::kWireNoTarget);
  internal::WindowReply r;
  r.status = internal::kWireDone;
  r.has_state = true;
  r.state.check = info->check;
  r.state.selection = info->selection;
  const RangeState range = GetRangeState(target);
  r.state.min = range.min;
  r.state.max = range.max;
  r.state.pos = range.pos;
  if (info->class_name == "SysTreeView32") {
    if (g_controls.tree_items != nullptr) {
      g_controls.tree_items(target, internal::kMaxWireItems, &r.state.items, &r.state.item_checks);
    }
  } else {
    const size_t n = std::min<size_t>(info->items.size(), internal::kMaxWireItems);
    r.state.items.assign(info->items.begin(), info->items.begin() + static_cast<ptrdiff_t>(n));
    for (size_t i = 0; i < n; ++i) {
      r.state.item_checks.push_back(GetItemCheck(target, static_cast<INT>(i)));
    }
  }
  sock.SendFrame(internal::EncodeWindowReply(r), static_cast<int>(g_timeout_ms.load()));
}

void ServeControlChange(HWND target, const internal::WindowRequest& req, UnixSocket& sock) {
  if (!internal::FindRecord(target)) return Reply(sock, internal::kWireNoTarget);
  bool done = true;
  switch (req.message) {
    case internal::kChangeCheck:
      SetCheck(target, static_cast<INT>(req.wparam));
      break;
    case internal::kChangeSelection:
      done = SetListSelection(target, static_cast<INT>(req.wparam));
      break;
    case internal::kChangeItemCheck:
      done = SetItemCheck(target, static_cast<INT>(req.wparam), static_cast<INT>(req.lparam));
      break;
    case internal::kChangeText: {
      // A person's typing, from another process's view.
      std::string typed(req.text_value);
      if (g_controls.typed_text != nullptr) typed = g_controls.typed_text(target, std::move(typed));
      done = SetWindowText(target, typed.c_str()) != FALSE;
      break;
    }
    case internal::kChangeRange: {
      RangeState range = GetRangeState(target);
      range.pos = static_cast<INT>(req.wparam);
      SetRangeState(target, range);
      break;
    }
    case internal::kChangeTreePointer: {
      if (!IsTree(target)) return Reply(sock, internal::kWireRefused);
      done = req.wparam < internal::kMaxWireItems && g_controls.point_tree != nullptr &&
             g_controls.point_tree(target, req.wparam, static_cast<UINT>(req.lparam));
      break;
    }
    case internal::kChangeFaceClick:
      // Posted: the control's handler may open windows and must run on
      // its own thread, after this reply.
      done = PostMessage(target, WM_LBUTTONDOWN, 0, 0) && PostMessage(target, WM_LBUTTONUP, 0, 0);
      break;
    default:
      return Reply(sock, internal::kWireRefused);
  }
  Reply(sock, internal::kWireDone, done ? 1 : 0);
}

void ServeTreeQuery(const Endpoint& ep, const internal::WindowRequest& req, UnixSocket& sock) {
  if (!InTree(ep, req.target)) return Reply(sock, internal::kWireNoTarget);
  switch (req.kind) {
    case internal::kWireState:
      return ServeState(req.target, sock);
    case internal::kWireControl:
      return ServeControlChange(req.target, req, sock);
    case internal::kWireDescribe:
      return ServeDescribe(req.target, sock);
    case internal::kWireChild:
      return Reply(sock, internal::kWireDone,
                   static_cast<LRESULT>(GetDlgItem(req.target, static_cast<INT>(req.wparam))));
    case internal::kWireRect: {
      internal::WindowReply r;
      if (!GetWindowRect(req.target, &r.rect)) return Reply(sock, internal::kWireNoTarget);
      r.status = internal::kWireDone;
      r.has_rect = true;
      sock.SendFrame(internal::EncodeWindowReply(r), static_cast<int>(g_timeout_ms.load()));
      return;
    }
    default: {
      const std::string klass(req.class_name);
      const std::string text(req.text);
      return Reply(sock, internal::kWireDone,
                   static_cast<LRESULT>(FindWindowEx(req.target, static_cast<HWND>(req.wparam),
                                                     req.class_given ? klass.c_str() : nullptr,
                                                     req.text_given ? text.c_str() : nullptr)));
    }
  }
}

// Moves and activations of the endpoint's own window run here as if this
// process had called them, so that its handlers see WM_WINDOWPOSCHANGING,
// WM_WINDOWPOSCHANGED, WM_MOVE and WM_ACTIVATE as for a local call. The
// caller waits at most its cross-process bound.
void ServePlacement(const Endpoint& ep, const internal::WindowRequest& req, UnixSocket& sock) {
  if (ep.hwnd == 0 || !internal::FindRecord(ep.hwnd)) return Reply(sock, internal::kWireNoTarget);
  BOOL done = FALSE;
  switch (req.kind) {
    case internal::kWirePosition:
      done = SetWindowPos(ep.hwnd, static_cast<HWND>(req.wparam), req.x, req.y, req.cx, req.cy,
                          req.flags);
      break;
    case internal::kWireMove:
      done = MoveWindow(ep.hwnd, req.x, req.y, req.cx, req.cy, static_cast<BOOL>(req.flags));
      break;
    default:
      done = SetForegroundWindow(ep.hwnd);
      break;
  }
  Reply(sock, internal::kWireDone, done);
}

void Serve(std::shared_ptr<Endpoint> ep, UnixSocket sock) {
  std::string frame;
  if (sock.ReceiveFrame(&frame, internal::kMaxWireRequest, static_cast<int>(g_timeout_ms.load())) !=
      SocketStatus::kOk) {
    return;
  }
  internal::WindowRequest req;
  if (!internal::DecodeWindowRequest(frame, &req)) return Reply(sock, internal::kWireRefused);
  if (req.kind == internal::kWireDescribe || req.kind == internal::kWireChild ||
      req.kind == internal::kWireFindChild || req.kind == internal::kWireRect ||
      req.kind == internal::kWireState || req.kind == internal::kWireControl) {
    return ServeTreeQuery(*ep, req, sock);
  }
  // Other messages go only to the endpoint's own window or thread; a
  // control's notifications go to any window of the tree, as a person's
  // input on it sends them.
  const bool control_message = req.kind == internal::kWireSend &&
                               (req.message == WM_COMMAND || req.message == WM_NOTIFY) &&
                               InTree(*ep, req.target);
  if (req.target != (ep->hwnd != 0 ? ep->hwnd : ep->tid) && !control_message) {
    return Reply(sock, internal::kWireNoTarget);
  }
  if (req.kind == internal::kWireShow) {
    if (ep->hwnd == 0 || !internal::FindRecord(ep->hwnd)) {
      return Reply(sock, internal::kWireNoTarget);
    }
    return Reply(sock, internal::kWireDone, ShowWindow(ep->hwnd, static_cast<INT>(req.wparam)));
  }
  if (req.kind == internal::kWirePosition || req.kind == internal::kWireMove ||
      req.kind == internal::kWireForeground) {
    return ServePlacement(*ep, req, sock);
  }
  if (!CrossesProcesses(req.message)) return Reply(sock, internal::kWireRefused);
  if (req.kind == internal::kWirePost) {
    // WM_COPYDATA and WM_NOTIFY are only ever sent: their data lives as
    // long as the send.
    if (req.message == WM_COPYDATA || req.message == WM_NOTIFY) {
      return Reply(sock, internal::kWireRefused);
    }
    MSG m{ep->hwnd, req.message, req.wparam, req.lparam, static_cast<DWORD>(GetClock()->NowMs()),
          {0, 0}};
    std::shared_ptr<internal::ThreadQueue> q;
    if (ep->hwnd != 0) {
      if (auto rec = internal::FindRecord(ep->hwnd)) q = rec->queue;
    } else {
      q = internal::FindQueue(ep->tid);
    }
    // The poster hears "done" before the message can be handled: a handler
    // that ends this process must not cut off the reply to its own post.
    if (!q || !internal::PostToQueue(q, m, [&] { Reply(sock, internal::kWireDone); })) {
      Reply(sock, internal::kWireNoTarget);
    }
    return;
  }
  if (ep->hwnd == 0) return Reply(sock, internal::kWireRefused);
  const HWND target = control_message ? static_cast<HWND>(req.target) : ep->hwnd;
  COPYDATASTRUCT cds{req.copy_kind, static_cast<DWORD>(req.copy_data.size()),
                     req.copy_data.empty() ? nullptr : req.copy_data.data()};
  NMHDR header{static_cast<HWND>(req.notify_from), req.notify_id, req.notify_code};
  ScopedParam copy(req.message == WM_COPYDATA ? static_cast<void*>(&cds)
                   : req.message == WM_NOTIFY ? static_cast<void*>(&header)
                                              : nullptr);
  const LPARAM l =
      req.message == WM_COPYDATA || req.message == WM_NOTIFY ? copy.param() : req.lparam;
  const uint32_t bound = std::min(req.timeout_ms, g_timeout_ms.load());
  LRESULT result = 0;
  if (!internal::FindRecord(target)) return Reply(sock, internal::kWireNoTarget);
  if (!internal::SendLocal(target, req.message, req.wparam, l, DeadlineAfter(bound), &result)) {
    return Reply(sock, internal::kWireNotInTime);
  }
  Reply(sock, internal::kWireDone, result);
}

void AcceptLoop(std::shared_ptr<Endpoint> ep) {
  for (;;) {
    UnixSocket sock;
    SocketStatus st = ep->listener.Accept(&sock, -1);
    if (st == SocketStatus::kClosed) return;
    if (st == SocketStatus::kRefused) continue;  // another user: closed by the listener
    if (st != SocketStatus::kOk) {
      // Out of descriptors or the like: let it pass instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    // A thread per request, so that a handler that sends back to this
    // process does not hold up requests behind it.
    if (ep->serving.fetch_add(1) >= kMaxServing) {
      Serve(ep, std::move(sock));
      ep->serving.fetch_sub(1);
      continue;
    }
    std::thread(
        [ep](UnixSocket s) {
          Serve(ep, std::move(s));
          ep->serving.fetch_sub(1);
        },
        std::move(sock))
        .detach();
  }
}

bool Publish(const std::string& name, const std::string& path, HWND hwnd, DWORD tid) {
  auto ep = std::make_shared<Endpoint>();
  ep->hwnd = hwnd;
  ep->tid = tid;
  if (path.empty()) return false;
  std::lock_guard<std::mutex> l(g_mu);
  if (g_endpoints->count(name) != 0) return true;
  if (*g_credentials) ep->listener.SetCredentialSource(*g_credentials);
  if (ep->listener.Listen(path) != SocketStatus::kOk) return false;
  ep->accept_thread = std::thread(AcceptLoop, ep);
  (*g_endpoints)[name] = ep;
  return true;
}

void Unpublish(const std::string& name) {
  std::shared_ptr<Endpoint> ep;
  {
    std::lock_guard<std::mutex> l(g_mu);
    auto it = g_endpoints->find(name);
    if (it == g_endpoints->end()) return;
    ep = it->second;
    g_endpoints->erase(it);
  }
  ep->listener.Wake();
  if (ep->accept_thread.joinable()) {
    if (ep->accept_thread.get_id() == std::this_thread::get_id()) {
      ep->accept_thread.detach();
    } else {
      ep->accept_thread.join();
    }
  }
  ep->listener.Close();
}

// Sends one request and waits for its reply, answering messages sent to the
// calling thread meanwhile. False when the endpoint is not there, did not
// answer before the deadline, or the reply is malformed.
bool Exchange(const std::string& path, const internal::WindowRequest& request, uint64_t deadline_ms,
              internal::WindowReply* reply, SocketStatus* connect_status = nullptr) {
  if (path.empty()) return false;
  UnixSocket sock;
  SocketStatus st = UnixSocket::Connect(path, RemainingMs(deadline_ms), &sock);
  if (connect_status != nullptr) *connect_status = st;
  if (st != SocketStatus::kOk) return false;
  if (sock.SendFrame(internal::EncodeWindowRequest(request), RemainingMs(deadline_ms)) !=
      SocketStatus::kOk) {
    return false;
  }
  for (;;) {
    pollfd p{sock.fd(), POLLIN, 0};
    const int remaining = RemainingMs(deadline_ms);
    const int slice = remaining < 0 ? kPumpSliceMs : std::min(remaining, kPumpSliceMs);
    const int n = poll(&p, 1, slice);
    if (n > 0) {
      std::string frame;
      const uint32_t cap = request.kind == internal::kWireState ? internal::kMaxWireStateReply
                                                                : internal::kMaxWireReply;
      return sock.ReceiveFrame(&frame, cap, std::max(RemainingMs(deadline_ms), 1)) ==
                 SocketStatus::kOk &&
             internal::DecodeWindowReply(frame, reply, request.kind);
    }
    if (n < 0 && errno != EINTR) return false;
    internal::RunOneIncoming();
    if (RemainingMs(deadline_ms) == 0) return false;
  }
}

internal::WindowRequest Request(uint8_t kind, uint32_t target, UINT message = 0, WPARAM wparam = 0,
                                LPARAM lparam = 0) {
  internal::WindowRequest r;
  r.kind = kind;
  r.target = target;
  r.message = message;
  r.wparam = wparam;
  r.lparam = lparam;
  return r;
}

bool IsStale(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  // To the nanosecond: in whole seconds, an endpoint made just before a
  // second's turn would already look a second old.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t age_ns = (static_cast<int64_t>(now.tv_sec) - st.st_mtim.tv_sec) * 1000000000 +
                         (now.tv_nsec - st.st_mtim.tv_nsec);
  return age_ns >= static_cast<int64_t>(kStaleAfterSeconds) * 1000000000;
}

std::optional<RemoteWindow> Describe(HWND hwnd, const std::string& path, bool remove_stale) {
  internal::WindowReply reply;
  SocketStatus connect_status = SocketStatus::kOk;
  const uint64_t deadline = DeadlineAfter(g_timeout_ms.load());
  if (!Exchange(path, Request(internal::kWireDescribe, hwnd), deadline, &reply, &connect_status)) {
    if (remove_stale && connect_status == SocketStatus::kRefused && IsStale(path)) {
      unlink(path.c_str());
    }
    return std::nullopt;
  }
  if (reply.status != internal::kWireDone || !reply.has_window) return std::nullopt;
  reply.window.hwnd = hwnd;
  return reply.window;
}

void NoteOwner(HWND hwnd, HWND owner) {
  if (hwnd == 0 || hwnd == owner) return;
  std::lock_guard<std::mutex> l(g_mu);
  if (g_tree_owner->size() >= kMaxTreeOwners) g_tree_owner->clear();
  (*g_tree_owner)[hwnd] = owner;
}

HWND CachedOwner(HWND hwnd) {
  std::lock_guard<std::mutex> l(g_mu);
  auto it = g_tree_owner->find(hwnd);
  return it == g_tree_owner->end() ? 0 : it->second;
}

void ForgetOwner(HWND hwnd) {
  std::lock_guard<std::mutex> l(g_mu);
  g_tree_owner->erase(hwnd);
}

// The NMHDR that `lparam` names, into the request; false for none.
bool CarryNotify(LPARAM lparam, internal::WindowRequest* request) {
  const auto* header = static_cast<const NMHDR*>(ParamToPointer(lparam));
  if (header == nullptr) return false;
  request->notify_from = header->hwndFrom;
  request->notify_id = header->idFrom;
  request->notify_code = header->code;
  return true;
}

// Published windows of the user's other processes, with their endpoints, in
// handle order: of this installation, or of the whole desktop.
std::vector<std::pair<HWND, std::string>> PublishedElsewhere(bool whole_desktop) {
  std::vector<std::pair<HWND, std::string>> found = WindowEndpoints(whole_desktop);
  std::erase_if(found, [](const auto& w) { return internal::FindRecord(w.first) != nullptr; });
  std::sort(found.begin(), found.end());
  return found;
}

// Puts a tree query about request.target to the endpoint that answers for
// it: the window's own, the one that answered last, else each published
// window of the user's other processes on the desktop in turn (handles are
// unique among them, so at most one tree holds it). Returns the published
// window that answered, or 0 when none did.
HWND TreeExchange(const internal::WindowRequest& request, internal::WindowReply* reply) {
  const HWND hwnd = request.target;
  if (hwnd == 0 || hwnd >= 0x1000000 || internal::HandleClaimedHere(hwnd)) return 0;
  auto ask = [&](const std::string& path) {
    return Exchange(path, request, DeadlineAfter(g_timeout_ms.load()), reply) &&
           reply->status == internal::kWireDone;
  };
  if (ask(WindowPath(hwnd))) return hwnd;
  const HWND cached = CachedOwner(hwnd);
  if (cached != 0) {
    if (ask(WindowPath(cached))) return cached;
    ForgetOwner(hwnd);
  }
  for (const auto& [owner, path] : PublishedElsewhere(true)) {
    if (owner == hwnd || owner == cached) continue;
    if (ask(path)) {
      NoteOwner(hwnd, owner);
      return owner;
    }
  }
  return 0;
}

}  // namespace

bool PublishWindow(HWND hwnd) {
  auto rec = internal::FindRecord(hwnd);
  if (!rec || GetParent(hwnd) != 0) return false;
  return Publish(WindowEndpointName(hwnd), InstallationEndpointPath(WindowEndpointName(hwnd)), hwnd,
                 0);
}

bool PublishThread() {
  const DWORD tid = CurrentThreadId();
  internal::CurrentQueue();
  return Publish(ThreadEndpointName(tid), ThreadPath(tid), 0, tid);
}

void UnpublishThread() { Unpublish(ThreadEndpointName(CurrentThreadId())); }

void SetWindowCredentialSource(CredentialSource source) {
  std::lock_guard<std::mutex> l(g_mu);
  *g_credentials = std::move(source);
}

void SetCrossProcessTimeout(uint32_t timeout_ms) { g_timeout_ms.store(timeout_ms); }

namespace internal {

void SetControlAnswers(const ControlAnswers& answers) { g_controls = answers; }

uint32_t CrossProcessTimeoutMs() { return g_timeout_ms.load(); }

void UnpublishWindowEndpoint(HWND hwnd) { Unpublish(WindowEndpointName(hwnd)); }

void UnpublishThreadEndpoint(DWORD tid) { Unpublish(ThreadEndpointName(tid)); }

std::vector<RemoteWindow> ListRemoteWindows(bool whole_desktop) {
  std::vector<RemoteWindow> out;
  for (const auto& [h, path] : PublishedElsewhere(whole_desktop)) {
    if (auto w = Describe(h, path, true)) out.push_back(std::move(*w));
  }
  return out;
}

std::optional<RemoteWindow> DescribeRemoteWindow(HWND hwnd) {
  WindowReply reply;
  const HWND owner = TreeExchange(Request(kWireDescribe, hwnd), &reply);
  if (owner == 0 || !reply.has_window) return std::nullopt;
  reply.window.hwnd = hwnd;
  NoteOwner(reply.window.parent, owner);
  return reply.window;
}

HWND RemoteChild(HWND parent, INT id) {
  WindowReply reply;
  const HWND owner = TreeExchange(Request(kWireChild, parent, 0, static_cast<WPARAM>(id)), &reply);
  if (owner == 0) return 0;
  const HWND child = static_cast<HWND>(reply.result);
  NoteOwner(child, owner);
  return child;
}

HWND RemoteFindChild(HWND parent, HWND child_after, const char* class_name,
                     const char* window_name) {
  WindowRequest request = Request(kWireFindChild, parent, 0, child_after);
  // Names are bounded on the wire; a longer one is not looked for.
  auto name = [](const char* given, bool* flag, std::string_view* out) {
    *flag = given != nullptr;
    if (given != nullptr) *out = given;
    return out->size() <= kMaxWireText;
  };
  if (!name(class_name, &request.class_given, &request.class_name) ||
      !name(window_name, &request.text_given, &request.text)) {
    return 0;
  }
  WindowReply reply;
  const HWND owner = TreeExchange(request, &reply);
  if (owner == 0) return 0;
  const HWND child = static_cast<HWND>(reply.result);
  NoteOwner(child, owner);
  return child;
}

bool RemotePost(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (hwnd == 0 || hwnd >= 0x1000000 || message == WM_COPYDATA || message == WM_NOTIFY ||
      !CrossesProcesses(message)) {
    return false;
  }
  WindowReply reply;
  return Exchange(WindowPath(hwnd), Request(kWirePost, hwnd, message, wparam, lparam),
                  DeadlineAfter(g_timeout_ms.load()), &reply) &&
         reply.status == kWireDone;
}

bool RemoteSend(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, uint64_t deadline_ms,
                LRESULT* result) {
  if (hwnd == 0 || hwnd >= 0x1000000 || !CrossesProcesses(message)) return false;
  WindowRequest request = Request(kWireSend, hwnd, message, wparam, lparam);
  const int remaining = RemainingMs(deadline_ms);
  request.timeout_ms = remaining < 0 ? g_timeout_ms.load() : static_cast<uint32_t>(remaining);
  if (message == WM_COPYDATA) {
    const auto* cds = static_cast<const COPYDATASTRUCT*>(ParamToPointer(lparam));
    if (cds == nullptr || cds->cbData > kMaxWireCopyData ||
        (cds->cbData != 0 && cds->lpData == nullptr)) {
      return false;
    }
    request.copy_kind = cds->dwData;
    request.copy_data = std::string_view(static_cast<const char*>(cds->lpData), cds->cbData);
  }
  if (message == WM_NOTIFY && !CarryNotify(lparam, &request)) return false;
  WindowReply reply;
  if (!Exchange(WindowPath(hwnd), request, deadline_ms, &reply) || reply.status != kWireDone) {
    return false;
  }
  *result = reply.result;
  return true;
}

bool RemoteShow(HWND hwnd, INT command, BOOL* was_visible) {
  if (hwnd == 0 || hwnd >= 0x1000000) return false;
  WindowReply reply;
  if (!Exchange(WindowPath(hwnd), Request(kWireShow, hwnd, 0, static_cast<WPARAM>(command)),
                DeadlineAfter(g_timeout_ms.load()), &reply) ||
      reply.status != kWireDone) {
    return false;
  }
  *was_visible = reply.result != 0 ? TRUE : FALSE;
  return true;
}

namespace {

// One placement request to a published window; its BOOL result.
bool PlacementExchange(const WindowRequest& request, BOOL* result) {
  if (request.target == 0 || request.target >= 0x1000000) return false;
  WindowReply reply;
  if (!Exchange(WindowPath(request.target), request, DeadlineAfter(g_timeout_ms.load()), &reply) ||
      reply.status != kWireDone) {
    return false;
  }
  *result = reply.result != 0 ? TRUE : FALSE;
  return true;
}

WindowRequest Placement(uint8_t kind, HWND hwnd, INT x, INT y, INT cx, INT cy, UINT flags) {
  WindowRequest r = Request(kind, hwnd);
  r.x = x;
  r.y = y;
  r.cx = cx;
  r.cy = cy;
  r.flags = flags;
  return r;
}

}  // namespace

bool RemotePosition(HWND hwnd, HWND insert_after, INT x, INT y, INT cx, INT cy, UINT flags,
                    BOOL* result) {
  WindowRequest r = Placement(kWirePosition, hwnd, x, y, cx, cy, flags);
  r.wparam = insert_after;
  return PlacementExchange(r, result);
}

bool RemoteMove(HWND hwnd, INT x, INT y, INT cx, INT cy, BOOL repaint, BOOL* result) {
  return PlacementExchange(
      Placement(kWireMove, hwnd, x, y, cx, cy, static_cast<UINT>(repaint != 0)), result);
}

bool RemoteForeground(HWND hwnd, BOOL* result) {
  return PlacementExchange(Request(kWireForeground, hwnd), result);
}

std::optional<RemoteControlState> RemoteState(HWND hwnd) {
  WindowReply reply;
  if (TreeExchange(Request(kWireState, hwnd), &reply) == 0 || !reply.has_state) {
    return std::nullopt;
  }
  return reply.state;
}

bool RemoteChangeControl(HWND hwnd, uint32_t change, WPARAM wparam, LPARAM lparam,
                         const std::string& text) {
  if (text.size() > kMaxWireText) return false;
  WindowRequest request = Request(kWireControl, hwnd, change, wparam, lparam);
  request.text_value = text;
  WindowReply reply;
  return TreeExchange(request, &reply) != 0 && reply.result == 1;
}

bool RemoteSendInTree(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (message != WM_COMMAND && message != WM_NOTIFY) return false;
  WindowRequest request = Request(kWireSend, hwnd, message, wparam, lparam);
  request.timeout_ms = g_timeout_ms.load();
  if (message == WM_NOTIFY && !CarryNotify(lparam, &request)) return false;
  WindowReply reply;
  if (TreeExchange(request, &reply) == 0) return false;
  *result = reply.result;
  return true;
}

bool RemoteRect(HWND hwnd, RECT* rect) {
  WindowReply reply;
  if (TreeExchange(Request(kWireRect, hwnd), &reply) == 0 || !reply.has_rect) return false;
  *rect = reply.rect;
  return true;
}

bool RemotePostThread(DWORD tid, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA || message == WM_NOTIFY || !CrossesProcesses(message)) return false;
  WindowReply reply;
  return Exchange(ThreadPath(tid), Request(kWirePost, tid, message, wparam, lparam),
                  DeadlineAfter(g_timeout_ms.load()), &reply) &&
         reply.status == kWireDone;
}

}  // namespace internal

}  // namespace lumora
