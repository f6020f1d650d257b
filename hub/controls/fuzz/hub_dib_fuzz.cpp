// Bitmap files, packed DIBs and RLE streams as hostile input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "hub/controls/CDib.h"
#include "hub/controls/dib_format.h"
#include "hub/controls/rle.h"
#include "platform/controls/message_box.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    lumora::SetMessageBoxSink([](const lumora::MessageBoxRecord&) {});
    return true;
  }();
  (void)quiet;
  const DibFileResult file = ReadDibFile(data, size);
  if (file.error.empty() && file.packed.size() > size) __builtin_trap();

  // The input as a packed DIB, through the operations that walk its bits.
  const std::string copy(reinterpret_cast<const char*>(data), size);
  CDib dib;
  // Large bitmaps only spend the fuzzer's time on zeroing their bits.
  if (dib.AttachMemory(copy.data(), copy.size()) &&
      uint64_t{static_cast<uint32_t>(dib.GetDimensions().cx)} * dib.GetDimensions().cy <= 65536) {
    dib.MakePalette();
    for (int i = -1; i <= dib.GetColorTableEntries(); ++i) dib.GetColor(i);
    dib.Compress(nullptr, FALSE);
    dib.Compress(nullptr, TRUE);
    dib.Compress(nullptr, FALSE);
  }
  // The input as an RLE stream of a small bitmap.
  if (size >= 2) {
    const size_t width = data[0] % 64 + 1, rows = data[1] % 16 + 1;
    DecodeRle(data + 2, size - 2, width, rows, (data[0] & 0x80) ? 4 : 8);
  }
  return 0;
}
