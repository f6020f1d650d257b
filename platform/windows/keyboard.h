// The keyboard's state as the program reads it. Nothing here reads a real
// keyboard: a key is down while something that stands for the person holds
// it (a test, or the window view carrying a click made with the key held),
// so that a handler asking GetKeyState sees what the person held when the
// click was made. The state is the process's, not a thread's: a click
// reaches its window from another thread.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/win_types.h"

constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;

// The high bit (a negative result) while the key is down; 0 otherwise.
PLATFORM_EXPORT int16_t GetKeyState(int virtual_key);

namespace lumora {

// Holds `virtual_key` down for its scope. Holds nest: the key is up again
// when the last one ends.
class PLATFORM_EXPORT ScopedKeyDown {
 public:
  explicit ScopedKeyDown(int virtual_key);
  ~ScopedKeyDown();
  ScopedKeyDown(const ScopedKeyDown&) = delete;
  ScopedKeyDown& operator=(const ScopedKeyDown&) = delete;

 private:
  int key_;
};

}  // namespace lumora
