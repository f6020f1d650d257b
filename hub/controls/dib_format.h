// The Windows bitmap formats as CDib reads and writes them, and the checks
// that stand between a hostile file and any read of it.
//
// A bitmap file is a file header and a packed DIB, little-endian:
//
//   file header   WORD  'B','M'
//                 DWORD file size (informational)
//                 WORD  reserved, WORD reserved
//                 DWORD offset of the bits from the start of the file
//                       (0: right after the colour table)
//   packed DIB    info header: DWORD header size (40, 52, 56, 108 or 124;
//                   the fields below are its first 40 bytes)
//                   LONG width (> 0), LONG height (!= 0; < 0: top-down)
//                   WORD planes (1), WORD bit count (1, 4, 8, 16, 24, 32)
//                   DWORD compression (0 RGB, 1 RLE8 at 8 bits, 2 RLE4 at
//                     4 bits, 3 bit fields at 16 or 32 bits)
//                   DWORD image size (the bits' bytes; may be 0 for RGB)
//                   LONG, LONG resolution; DWORD colours used (0: implied);
//                   DWORD colours important
//                 three DWORD colour masks when a 40-byte header has bit
//                   fields
//                 colour table: colours used, else 2, 16 or 256 entries
//                   for 1, 4 or 8 bits and none above, of 4 bytes each
//                   (blue, green, red, 0); at most 256
//                 bits: rows of ((width * bit count + 31) / 32) * 4 bytes,
//                   bottom row first, or the RLE stream (rle.h)
//
// Every size is checked against the bytes present before anything past the
// header's first field is read; a bitmap whose bits would exceed
// kMaxDibBits is refused, so that a small compressed file cannot make us
// allocate without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/win_types.h"

// The compressions of the info header; written to files, never change.
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;

constexpr WORD kBitmapFileType = 0x4D42;  // "BM"
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kMaxColorEntries = 256;
constexpr uint64_t kMaxDibBits = 16u << 20;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

// Where the parts of a checked packed DIB lie, as offsets into it.
struct DibLayout {
  BITMAPINFOHEADER header;
  size_t header_size = 0;  // biSize
  size_t table_offset = 0;
  size_t color_entries = 0;
  size_t table_size = 0;  // entries * 4, plus the masks of bit fields
  size_t bits_offset = 0;
  size_t bits_size = 0;  // the bytes the bits take (RLE: biSizeImage)
  LONG rows = 0;         // |biHeight|
  size_t stride = 0;     // bytes of one uncompressed row
  bool top_down = false;
};

// Bytes of one uncompressed row of `width` pixels.
uint64_t DibStride(uint64_t width, uint64_t bit_count);

// Checks a packed DIB of `size` bytes whose bits start at `bits_offset`
// (0: right after the colour table). nullopt: not a bitmap we can use.
std::optional<DibLayout> CheckPackedDib(const uint8_t* data, size_t size, size_t bits_offset = 0);

// Checks a whole bitmap file and copies it into a contiguous packed DIB.
// Errors are the texts the user is shown.
struct DibFileResult {
  std::string packed;  // header, colour table and bits
  std::string error;   // empty on success
};
DibFileResult ReadDibFile(const uint8_t* data, size_t size);

// The file header for a packed DIB of `layout`, `packed_size` bytes.
std::string MakeDibFileHeader(const DibLayout& layout, size_t packed_size);
