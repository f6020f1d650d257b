// Checks of bitmap files and packed DIBs; see dib_format.h for the grammar.
#include "hub/controls/dib_format.h"

#include "platform/coding.h"

namespace {

const char* Chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

bool KnownHeaderSize(DWORD size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

}  // namespace

uint64_t DibStride(uint64_t width, uint64_t bit_count) {
  return ((width * bit_count + 31) / 32) * 4;
}

std::optional<DibLayout> CheckPackedDib(const uint8_t* data, size_t size, size_t bits_offset) {
  if (data == nullptr || size < kInfoHeaderSize) return std::nullopt;
  DibLayout l;
  BITMAPINFOHEADER& h = l.header;
  lumora::Decoder d(Chars(data), Chars(data) + kInfoHeaderSize);
  uint32_t width, height, xres, yres;
  d.GetFixed32(&h.biSize);
  d.GetFixed32(&width);
  d.GetFixed32(&height);
  d.GetFixed16(&h.biPlanes);
  d.GetFixed16(&h.biBitCount);
  d.GetFixed32(&h.biCompression);
  d.GetFixed32(&h.biSizeImage);
  d.GetFixed32(&xres);
  d.GetFixed32(&yres);
  d.GetFixed32(&h.biClrUsed);
  d.GetFixed32(&h.biClrImportant);
  h.biWidth = static_cast<LONG>(width);
  h.biHeight = static_cast<LONG>(height);
  h.biXPelsPerMeter = static_cast<LONG>(xres);
  h.biYPelsPerMeter = static_cast<LONG>(yres);

  if (!KnownHeaderSize(h.biSize) || h.biSize > size) return std::nullopt;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return std::nullopt;
  if (h.biPlanes != 1) return std::nullopt;
  const WORD bits = h.biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    return std::nullopt;
  }
  l.top_down = h.biHeight < 0;
  l.rows = l.top_down ? -h.biHeight : h.biHeight;
  size_t masks = 0;
  switch (h.biCompression) {
    case BI_RGB:
      break;
    case BI_RLE8:
    case BI_RLE4:
      // Compressed bitmaps are bottom-up and carry the length of their stream.
      if (bits != (h.biCompression == BI_RLE8 ? 8 : 4) || l.top_down) return std::nullopt;
      if (h.biSizeImage == 0) return std::nullopt;
      break;
    case BI_BITFIELDS:
      if (bits != 16 && bits != 32) return std::nullopt;
      if (h.biSize == kInfoHeaderSize) masks = 12;
      break;
    default:
      return std::nullopt;
  }

  const uint64_t stride = DibStride(static_cast<uint64_t>(h.biWidth), bits);
  // Compared by division, so the check itself cannot overflow.
  if (stride > kMaxDibBits || static_cast<uint64_t>(l.rows) > kMaxDibBits / stride) {
    return std::nullopt;
  }
  const uint64_t plain_size = stride * static_cast<uint64_t>(l.rows);
  l.stride = static_cast<size_t>(stride);

  l.color_entries = h.biClrUsed != 0 ? h.biClrUsed : (bits <= 8 ? (size_t{1} << bits) : 0);
  if (h.biClrUsed > kMaxColorEntries) return std::nullopt;
  l.header_size = h.biSize;
  l.table_offset = h.biSize;
  l.table_size = masks + l.color_entries * 4;
  const size_t table_end = l.table_offset + l.table_size;
  if (table_end > size) return std::nullopt;

  l.bits_offset = bits_offset == 0 ? table_end : bits_offset;
  if (l.bits_offset < table_end || l.bits_offset > size) return std::nullopt;
  const uint64_t bits_size = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4
                                 ? uint64_t{h.biSizeImage}
                                 : plain_size;
  if (bits_size > size - l.bits_offset) return std::nullopt;
  l.bits_size = static_cast<size_t>(bits_size);
  return l;
}

DibFileResult ReadDibFile(const uint8_t* data, size_t size) {
  DibFileResult r;
  if (size == 0) {
    r.error = "Empty bitmap file";
    return r;
  }
  if (size < kFileHeaderSize || lumora::DecodeFixed16(Chars(data)) != kBitmapFileType) {
    r.error = "Invalid bitmap file";
    return r;
  }
  const uint32_t off_bits = lumora::DecodeFixed32(Chars(data) + 10);
  const uint8_t* packed = data + kFileHeaderSize;
  const size_t packed_size = size - kFileHeaderSize;
  size_t bits_offset = 0;
  if (off_bits != 0) {
    if (off_bits < kFileHeaderSize) {
      r.error = "Invalid bitmap file";
      return r;
    }
    bits_offset = off_bits - kFileHeaderSize;
  }
  const auto layout = CheckPackedDib(packed, packed_size, bits_offset);
  if (!layout) {
    r.error = "Invalid bitmap file";
    return r;
  }
  const size_t table_end = layout->table_offset + layout->table_size;
  r.packed.assign(Chars(packed), table_end);
  r.packed.append(Chars(packed) + layout->bits_offset, layout->bits_size);
  return r;
}

std::string MakeDibFileHeader(const DibLayout& layout, size_t packed_size) {
  std::string out;
  lumora::PutFixed16(&out, kBitmapFileType);
  lumora::PutFixed32(&out, static_cast<uint32_t>(kFileHeaderSize + packed_size));
  lumora::PutFixed16(&out, 0);
  lumora::PutFixed16(&out, 0);
  lumora::PutFixed32(
      &out, static_cast<uint32_t>(kFileHeaderSize + layout.table_offset + layout.table_size));
  return out;
}
