// Items and replies as browsers send them through the verbs' codec.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hub/dde/dde_args.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (int n = 1; n <= 8; ++n) {
    const auto raw = DdeRawArg(text, n);
    if (raw && raw->size() > text.size()) __builtin_trap();
    if (DdeArgQCS(text, n).size() > text.size()) __builtin_trap();
    DdeArgDW(text, n);
    DdeArgBL(text, n);
  }
  if (DdeReplyText(text).size() > 255) __builtin_trap();
  DdeReplyDW(text);
  if (DdeWindowList(text).size() > size / 4) __builtin_trap();
  return 0;
}
