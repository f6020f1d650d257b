// The agents' attribute-name list.
#include "common/agent_attributes.h"

#include <cctype>
#include <cstring>
#include <memory>

#include "common/ACDR.h"
#include "common/agent_contract.h"
#include "platform/coding.h"
#include "platform/text_case.h"

namespace {

// The most bytes of attribute names an agent may ask for.
constexpr uint32_t kMaxNamesBytes = 1 << 20;

// The agent's answer when the buffer is too small for the list.
constexpr int32_t kInsufficientBuffer = 122;

}  // namespace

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

std::vector<std::string> DecodeAttributeNames(const char* buffer, uint32_t size, uint32_t count) {
  std::vector<std::string> names;
  if (count > size / 4) return names;
  lumora::Decoder table(buffer, buffer + 4 * static_cast<size_t>(count));
  for (uint32_t offset; table.GetFixed32(&offset);) {
    if (offset >= size) continue;
    names.push_back(lumora::AsciiLower(
        std::string_view(buffer + offset, strnlen(buffer + offset, size - offset))));
  }
  return names;
}

std::vector<std::string> ReadAttributeNames(AGENT_VECTORS* vectors) {
  if (vectors == nullptr || vectors->getAttributeNames == nullptr) return {};
  uint32_t size = 5, needed = 0, count = 0;
  auto buffer = std::make_unique<char[]>(size);
  int32_t rc = vectors->getAttributeNames(buffer.get(), size, &needed, &count);
  if (rc == kInsufficientBuffer) {
    if (needed == 0 || needed > kMaxNamesBytes) return {};
    size = needed;
    buffer = std::make_unique<char[]>(size);
    rc = vectors->getAttributeNames(buffer.get(), size, &needed, &count);
  }
  if (rc != 0) return {};
  return DecodeAttributeNames(buffer.get(), size, count);
}

std::vector<AgentAttribute> ReadAttributeRecord(const std::string& record, uint32_t count) {
  std::vector<unsigned char> bytes(record.begin(), record.end());
  ACDR rec(bytes.data(), static_cast<uint32_t>(bytes.size()));
  uint32_t own_count = 0;
  rec.readULong(own_count);
  std::vector<AgentAttribute> out;
  for (uint32_t i = 0; i < count; ++i) {
    CString name, value;
    uint32_t type = 0;
    rec >> name >> value;
    rec.readULong(type);
    out.push_back({std::string(static_cast<const char*>(name), name.GetLength()),
                   std::string(static_cast<const char*>(value), value.GetLength()), type});
  }
  return out;
}
