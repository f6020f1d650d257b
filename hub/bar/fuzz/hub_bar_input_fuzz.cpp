// Outside bytes through the bar's input parsers: a stored query history
// value and a browser's copied selection.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hub/bar/CQueryHistory.h"
#include "hub/bar/selection_query.h"
#include "platform/testing/fuzz_root.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  lumora::testing::UseFuzzRoot("hub_bar_input");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto list = CQueryHistory::Decode(bytes)) {
    if (list->size() > CQueryHistory::kMaxEntries) __builtin_trap();
    // What was kept stores and reads back unchanged.
    auto again = CQueryHistory::Decode(CQueryHistory::Encode(*list));
    if (!again || *again != *list) __builtin_trap();
  }
  const CString query = SelectionQuery(bytes);
  const std::string& q = query.str();
  for (size_t i = 0; i < q.size(); ++i) {
    const auto c = static_cast<unsigned char>(q[i]);
    if (c < 32 || c == 127) __builtin_trap();
    if (c == ' ' && i > 0 && q[i - 1] == ' ') __builtin_trap();
  }
  return 0;
}
