// The desktop's state and where it lives: one block per user, shared by the
// user's processes (a named file mapping under a named mutex), so that every
// process sees the same screen, work area, cursor, z-order, foreground
// window and toolbar registry. Internal to the platform layer.
//
// Each entry of the z-order and of the toolbar registry names the process
// that owns its window; entries of a process that is gone are dropped.
//
// Block format, little-endian (platform/coding.h), rewritten whole under
// the mutex after each change; an all-zero or unreadable block reads as the
// defaults:
//
//   magic       fixed32  kDesktopMagic
//   version     fixed32  1
//   screen      4 x fixed32 (left, top, right, bottom, two's complement)
//   base_work   4 x fixed32
//   cursor      2 x fixed32
//   foreground  fixed32
//   on_top      fixed8   the taskbar's on-top state; every flag is 0 or 1
//   z_count     fixed32, then z_count x { hwnd fixed32, pid fixed32, topmost fixed8 }
//   bar_count   fixed32, then bar_count x { hwnd fixed32, pid fixed32,
//               callback fixed32, edge fixed32, has_strip fixed8, strip 4 x fixed32 }
//   auto_hide   4 x { hwnd fixed32, pid fixed32, callback fixed32 }, by edge
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_geometry.h"
#include "platform/win_types.h"

namespace lumora::internal {

constexpr uint32_t kDesktopMagic = 0x4B53444C;  // "LDSK"
constexpr uint32_t kDesktopVersion = 1;
constexpr RECT kDefaultScreen{0, 0, 1024, 768};

struct ZEntry {
  HWND hwnd = 0;
  uint32_t pid = 0;
  bool topmost = false;
};

struct AppBar {
  HWND hwnd = 0;
  uint32_t pid = 0;
  UINT callback = 0;
  UINT edge = 1;
  bool has_strip = false;
  RECT strip{};
};

struct AutoHideBar {
  HWND hwnd = 0;
  uint32_t pid = 0;
  UINT callback = 0;
};

struct DesktopState {
  RECT screen = kDefaultScreen;
  RECT base_work = kDefaultScreen;
  POINT cursor{0, 0};
  HWND foreground = 0;
  bool taskbar_on_top = true;
  std::vector<ZEntry> zorder;  // top first, the topmost layer above the rest
  std::vector<AppBar> bars;
  std::array<AutoHideBar, 4> auto_hide{};
};

// Encodes into at most `cap` bytes, dropping z-order entries from the
// bottom when they would not fit.
std::string EncodeDesktop(const DesktopState& state, size_t cap);
// False, with *state untouched, for a block that is not a whole state.
bool DecodeDesktop(const char* p, const char* limit, DesktopState* state);

// Holds the desktop for the caller: the process's lock, then the user's
// shared block under its mutex (a process-local state when the block can't
// be opened). The state is written back when the holder ends.
// Never held while a message is sent.
class DesktopHold {
 public:
  DesktopHold();
  ~DesktopHold();
  DesktopHold(const DesktopHold&) = delete;
  DesktopHold& operator=(const DesktopHold&) = delete;

  DesktopState* operator->() { return &state_; }
  DesktopState& state() { return state_; }

 private:
  DesktopState state_;
  void* shared_ = nullptr;  // the open block, or null for the local state
};

}  // namespace lumora::internal
