// libFuzzer target: content recognition and text extraction of any bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "converters/quill/text_extract.h"

// libgsf leaks a directory entry or two of some corrupt compound files
// (within gsf_infile_msole_new, which then fails): a few bytes a document in
// the converter, not ours to free. Whole stacks let the suppression see
// libgsf's frames beneath glib's allocator.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:gsf_infile_msole_new\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quill::ExtractText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
