// libFuzzer target over the kit manifest, which comes with a downloaded kit:
// parsing must fail cleanly, and every accepted path must be plain.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto manifest = lumora::ParseKitManifest(text);
  if (manifest) {
    for (const lumora::KitFile& file : manifest->files) {
      if (file.path.empty() || file.path[0] == '/' || file.path.find("..") == 0 ||
          file.mode > 0777 || file.sha256.size() != 64) {
        abort();
      }
    }
  }
  return 0;
}
