// libFuzzer target over the window endpoint frames, which come from other
// processes: decoding must fail cleanly, and what decodes must encode back
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/windows/window_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view frame(reinterpret_cast<const char*>(data), size);
  lumora::internal::WindowRequest request;
  if (lumora::internal::DecodeWindowRequest(frame, &request) &&
      lumora::internal::EncodeWindowRequest(request) != frame) {
    abort();
  }
  lumora::internal::WindowReply reply;
  lumora::internal::DecodeWindowReply(frame, &reply);
  lumora::internal::WindowReply rect;
  if (lumora::internal::DecodeWindowReply(frame, &rect, lumora::internal::kWireRect) &&
      lumora::internal::EncodeWindowReply(rect) != frame) {
    abort();
  }
  return 0;
}
