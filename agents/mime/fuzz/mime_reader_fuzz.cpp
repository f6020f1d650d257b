// Fuzz target of the MIME reader: any bytes as a stored message, and as a
// header value.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "agents/mime/mime_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  mime::ReadMimeMessage(bytes);
  mime::DecodeHeaderText(bytes.substr(0, 512));
  return 0;
}
