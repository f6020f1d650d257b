// The held keys: a count of holds per virtual key.
#include "platform/windows/keyboard.h"

#include <array>
#include <atomic>

namespace lumora {
namespace {

constexpr int kKeys = 256;
std::array<std::atomic<int>, kKeys> g_holds{};

bool Known(int key) { return key >= 0 && key < kKeys; }

}  // namespace

ScopedKeyDown::ScopedKeyDown(int virtual_key) : key_(virtual_key) {
  if (Known(key_)) g_holds[static_cast<size_t>(key_)].fetch_add(1);
}

ScopedKeyDown::~ScopedKeyDown() {
  if (Known(key_)) g_holds[static_cast<size_t>(key_)].fetch_sub(1);
}

}  // namespace lumora

int16_t GetKeyState(int virtual_key) {
  if (!lumora::Known(virtual_key)) return 0;
  return lumora::g_holds[static_cast<size_t>(virtual_key)].load() > 0 ? INT16_MIN : 0;
}
