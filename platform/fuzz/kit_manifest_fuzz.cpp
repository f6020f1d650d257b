// libFuzzer target over the kit manifest, which comes with a downloaded kit:
// parsing must fail cleanly, and every accepted path must be plain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/kit/kit.h"

namespace {

// Relative, and no part of it empty, "." or "..": names that merely start
// with dots ("...a") are plain.
bool Plain(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (size_t start = 0;;) {
    const size_t end = path.find('/', start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = lumora::ParseKitManifest(text);
  if (manifest) {
    for (const lumora::KitFile& file : manifest->files) {
      if (!Plain(file.path) || file.mode > 0777 || file.sha256.size() != 64) abort();
    }
  }
  return 0;
}
