// The desktop block: its codec and the hold that reads and writes it.
#include "platform/windows/desktop_state.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/coding.h"
#include "platform/files/paths.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"

namespace lumora::internal {

namespace {

// One desktop for every installation of the user, as windows are.
constexpr const char* kBlockName = "Global\\LumoraDesktop";
constexpr const char* kMutexName = "Global\\LumoraDesktopLock";
constexpr size_t kBlockSize = 512 * 1024;
constexpr size_t kZEntrySize = 9;

void PutRect(std::string* out, const RECT& r) {
  for (LONG v : {r.left, r.top, r.right, r.bottom}) PutFixed32(out, static_cast<uint32_t>(v));
}

bool GetLong(Decoder* d, LONG* v) {
  uint32_t u;
  if (!d->GetFixed32(&u)) return false;
  *v = static_cast<LONG>(u);
  return true;
}

bool GetRect(Decoder* d, RECT* r) {
  return GetLong(d, &r->left) && GetLong(d, &r->top) && GetLong(d, &r->right) &&
         GetLong(d, &r->bottom);
}

bool GetBool(Decoder* d, bool* b) {
  uint8_t v;
  if (!d->GetFixed8(&v) || v > 1) return false;
  *b = v != 0;
  return true;
}

// The user's block, opened once per runtime folder and process.
struct SharedDesktop {
  std::string key;
  HANDLE mapping = nullptr;
  HANDLE mutex = nullptr;
  char* view = nullptr;
};

std::mutex g_mu;
SharedDesktop* g_shared = new SharedDesktop();  // guarded by g_mu; never destroyed
DesktopState* g_local = new DesktopState();     // guarded by g_mu; never destroyed

void CloseShared(SharedDesktop* s) {
  if (s->view != nullptr) UnmapViewOfFile(s->view);
  if (s->mapping != nullptr) CloseHandle(s->mapping);
  if (s->mutex != nullptr) CloseHandle(s->mutex);
  *s = SharedDesktop();
}

// REQUIRES: g_mu. The block for the current runtime folder, or null.
SharedDesktop* OpenShared() {
  const std::string key = RuntimeDir() + "|" + std::to_string(getpid());
  if (g_shared->key == key) return g_shared->view != nullptr ? g_shared : nullptr;
  CloseShared(g_shared);
  g_shared->key = key;
  g_shared->mutex = CreateMutex(nullptr, FALSE, kMutexName);
  g_shared->mapping = CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                        static_cast<DWORD>(kBlockSize), kBlockName);
  if (g_shared->mutex == nullptr || g_shared->mapping == nullptr) {
    CloseShared(g_shared);
    g_shared->key = key;
    return nullptr;
  }
  g_shared->view =
      static_cast<char*>(MapViewOfFile(g_shared->mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
  if (g_shared->view == nullptr) {
    CloseShared(g_shared);
    g_shared->key = key;
    return nullptr;
  }
  return g_shared;
}

}  // namespace

std::string EncodeDesktop(const DesktopState& s, size_t cap) {
  std::string out;
  PutFixed32(&out, kDesktopMagic);
  PutFixed32(&out, kDesktopVersion);
  PutRect(&out, s.screen);
  PutRect(&out, s.base_work);
  PutFixed32(&out, static_cast<uint32_t>(s.cursor.x));
  PutFixed32(&out, static_cast<uint32_t>(s.cursor.y));
  PutFixed32(&out, s.foreground);
  out.push_back(static_cast<char>(s.taskbar_on_top ? 1 : 0));
  std::string tail;
  PutFixed32(&tail, static_cast<uint32_t>(s.bars.size()));
  for (const AppBar& b : s.bars) {
    PutFixed32(&tail, b.hwnd);
    PutFixed32(&tail, b.pid);
    PutFixed32(&tail, b.callback);
    PutFixed32(&tail, b.edge);
    tail.push_back(static_cast<char>(b.has_strip ? 1 : 0));
    PutRect(&tail, b.strip);
  }
  for (const AutoHideBar& a : s.auto_hide) {
    PutFixed32(&tail, a.hwnd);
    PutFixed32(&tail, a.pid);
    PutFixed32(&tail, a.callback);
  }
  const size_t fixed = out.size() + 4 + tail.size();
  const size_t room = cap > fixed ? (cap - fixed) / kZEntrySize : 0;
  const size_t count = std::min(room, s.zorder.size());
  PutFixed32(&out, static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    PutFixed32(&out, s.zorder[i].hwnd);
    PutFixed32(&out, s.zorder[i].pid);
    out.push_back(static_cast<char>(s.zorder[i].topmost ? 1 : 0));
  }
  out += tail;
  return out;
}

bool DecodeDesktop(const char* p, const char* limit, DesktopState* state) {
  Decoder d(p, limit);
  uint32_t magic = 0;
  uint32_t version = 0;
  if (!d.GetFixed32(&magic) || magic != kDesktopMagic || !d.GetFixed32(&version) ||
      version != kDesktopVersion) {
    return false;
  }
  DesktopState s;
  uint32_t count = 0;
  if (!GetRect(&d, &s.screen) || !GetRect(&d, &s.base_work) || !GetLong(&d, &s.cursor.x) ||
      !GetLong(&d, &s.cursor.y) || !d.GetFixed32(&s.foreground) ||
      !GetBool(&d, &s.taskbar_on_top) || !d.GetFixed32(&count) ||
      count > d.remaining() / kZEntrySize) {
    return false;
  }
  s.zorder.resize(count);
  for (ZEntry& e : s.zorder) {
    if (!d.GetFixed32(&e.hwnd) || !d.GetFixed32(&e.pid) || !GetBool(&d, &e.topmost)) return false;
  }
  constexpr size_t kBarSize = 4 * 4 + 1 + 16;
  if (!d.GetFixed32(&count) || count > d.remaining() / kBarSize) return false;
  s.bars.resize(count);
  for (AppBar& b : s.bars) {
    if (!d.GetFixed32(&b.hwnd) || !d.GetFixed32(&b.pid) || !d.GetFixed32(&b.callback) ||
        !d.GetFixed32(&b.edge) || !GetBool(&d, &b.has_strip) || !GetRect(&d, &b.strip)) {
      return false;
    }
  }
  for (AutoHideBar& a : s.auto_hide) {
    if (!d.GetFixed32(&a.hwnd) || !d.GetFixed32(&a.pid) || !d.GetFixed32(&a.callback)) return false;
  }
  *state = std::move(s);
  return true;
}

DesktopHold::DesktopHold() {
  g_mu.lock();
  SharedDesktop* s = OpenShared();
  if (s == nullptr) {
    state_ = *g_local;
    return;
  }
  // An abandoned mutex is ours as well: the block is whole or reads as the
  // defaults.
  const DWORD wait = WaitForSingleObject(s->mutex, INFINITE);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    state_ = *g_local;
    return;
  }
  shared_ = s;
  DecodeDesktop(s->view, s->view + kBlockSize, &state_);
}

DesktopHold::~DesktopHold() {
  if (shared_ != nullptr) {
    auto* s = static_cast<SharedDesktop*>(shared_);
    const std::string bytes = EncodeDesktop(state_, kBlockSize);
    std::memcpy(s->view, bytes.data(), bytes.size());
    ReleaseMutex(s->mutex);
  } else {
    *g_local = state_;
  }
  g_mu.unlock();
}

}  // namespace lumora::internal
