// libFuzzer target: content recognition and text extraction of any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converters/quill/text_extract.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::ExtractText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
