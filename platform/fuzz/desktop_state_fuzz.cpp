// libFuzzer target over the desktop block, which every process of the user
// writes: decoding must fail cleanly, and what decodes must encode back to
// the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/windows/desktop_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* p = reinterpret_cast<const char*>(data);
  lumora::internal::DesktopState state;
  if (!lumora::internal::DecodeDesktop(p, p + size, &state)) return 0;
  const std::string back = lumora::internal::EncodeDesktop(state, SIZE_MAX);
  if (back.size() > size || back != std::string(p, back.size())) abort();
  return 0;
}
