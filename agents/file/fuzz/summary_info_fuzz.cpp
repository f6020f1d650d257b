// Fuzz target of the summary information parser: any bytes, no read past
// them.
#include <cstddef>
#include <cstdint>

#include "agents/file/summary_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  file_agent::ParseSummaryStream(data, size);
  return 0;
}
