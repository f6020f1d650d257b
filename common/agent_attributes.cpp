// The agents' attribute-name list.
#include "common/agent_attributes.h"

#include <cstring>

#include "platform/coding.h"

bool WriteAttributeNames(const char* const* names, uint32_t n, char* buffer, uint32_t size,
                         uint32_t* needed, uint32_t* count) {
  uint32_t total = 4 * n;
  for (uint32_t i = 0; i < n; ++i) total += static_cast<uint32_t>(std::strlen(names[i]) + 1);
  *needed = total;
  if (buffer == nullptr || size < total) return false;
  uint32_t offset = 4 * n;
  for (uint32_t i = 0; i < n; ++i) {
    lumora::EncodeFixed32(buffer + 4 * i, offset);
    const size_t length = std::strlen(names[i]) + 1;
    std::memcpy(buffer + offset, names[i], length);
    offset += static_cast<uint32_t>(length);
  }
  *count = n;
  return true;
}
