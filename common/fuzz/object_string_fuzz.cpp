// Decodes an object string taken from a URL or a request file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/object_string.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint32_t type = 0;
  OBJECT_HANDLE* handle = nullptr;
  if (ObjectStringToObject(text.c_str(), &type, &handle)) FreeObjectHandle(handle);
  return 0;
}
