// Reads an attribute record (count, then name, value and kind per
// attribute) from arbitrary bytes, as the indexer and the dispatcher read
// what an agent hands them. Every failure must be a thrown ACDR.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/ACDR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<unsigned char> copy(data, data + size);
  ACDR rec(copy.data(), static_cast<uint32_t>(copy.size()));
  try {
    uint32_t count = 0;
    rec.readULong(count);
    for (uint32_t i = 0; i < count && i < 1000; ++i) {
      CString name;
      char value[64];
      uint32_t kind;
      rec >> name >> value;
      rec.readULong(kind);
    }
  } catch (const ACDR&) {
  }
  return 0;
}
