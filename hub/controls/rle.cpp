// RLE4 and RLE8 encoder and decoder; see rle.h for the stream.
#include "hub/controls/rle.h"

#include <vector>

namespace {

constexpr size_t kMaxRun = 255;
// Literal stretches shorter than this are cheaper as runs of one.
constexpr size_t kMinAbsolute = 3;

uint8_t PixelAt(const uint8_t* row, size_t x, int bit_count) {
  if (bit_count == 8) return row[x];
  const uint8_t b = row[x / 2];
  return (x % 2 == 0) ? static_cast<uint8_t>(b >> 4) : static_cast<uint8_t>(b & 0x0F);
}

void SetPixel(uint8_t* row, size_t x, uint8_t v, int bit_count) {
  if (bit_count == 8) {
    row[x] = v;
    return;
  }
  uint8_t& b = row[x / 2];
  if (x % 2 == 0) {
    b = static_cast<uint8_t>((b & 0x0F) | ((v & 0x0F) << 4));
  } else {
    b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
  }
}

size_t RunLength(const std::vector<uint8_t>& px, size_t i) {
  size_t n = 1;
  while (i + n < px.size() && n < kMaxRun && px[i + n] == px[i]) ++n;
  return n;
}

void PutAbsolute(std::string* out, const std::vector<uint8_t>& px, size_t start, size_t n,
                 int bit_count) {
  out->push_back(0);
  out->push_back(static_cast<char>(n));
  size_t bytes = 0;
  if (bit_count == 8) {
    for (size_t k = 0; k < n; ++k) out->push_back(static_cast<char>(px[start + k]));
    bytes = n;
  } else {
    for (size_t k = 0; k < n; k += 2) {
      const uint8_t hi = px[start + k];
      const uint8_t lo = k + 1 < n ? px[start + k + 1] : 0;
      out->push_back(static_cast<char>((hi << 4) | lo));
      ++bytes;
    }
  }
  if (bytes % 2 != 0) out->push_back(0);
}

}  // namespace

std::string EncodeRle(const uint8_t* bits, size_t stride, size_t width, size_t rows,
                      int bit_count) {
  std::string out;
  std::vector<uint8_t> px(width);
  for (size_t y = 0; y < rows; ++y) {
    const uint8_t* row = bits + y * stride;
    for (size_t x = 0; x < width; ++x) px[x] = PixelAt(row, x, bit_count);
    size_t i = 0;
    while (i < width) {
      const size_t run = RunLength(px, i);
      if (run >= kMinAbsolute - 1) {
        const uint8_t v = bit_count == 8 ? px[i] : static_cast<uint8_t>((px[i] << 4) | px[i]);
        out.push_back(static_cast<char>(run));
        out.push_back(static_cast<char>(v));
        i += run;
        continue;
      }
      // Gather pixels up to the next run worth encoding.
      size_t j = i;
      while (j < width && j - i < kMaxRun && RunLength(px, j) < kMinAbsolute - 1) ++j;
      if (j - i >= kMinAbsolute) {
        PutAbsolute(&out, px, i, j - i, bit_count);
      } else {
        for (size_t k = i; k < j; ++k) {
          const uint8_t v = bit_count == 8 ? px[k] : static_cast<uint8_t>(px[k] << 4);
          out.push_back(1);
          out.push_back(static_cast<char>(v));
        }
      }
      i = j;
    }
    out.push_back(0);
    out.push_back(static_cast<char>(y + 1 == rows ? 1 : 0));
  }
  if (rows == 0) {
    out.push_back(0);
    out.push_back(1);
  }
  return out;
}

std::optional<std::string> DecodeRle(const uint8_t* stream, size_t size, size_t width, size_t rows,
                                     int bit_count) {
  if (bit_count != 4 && bit_count != 8) return std::nullopt;
  const size_t stride = ((width * static_cast<size_t>(bit_count) + 31) / 32) * 4;
  std::string out(stride * rows, '\0');
  auto* base = reinterpret_cast<uint8_t*>(out.data());
  size_t x = 0, y = 0, p = 0;
  while (p + 2 <= size) {
    const uint8_t n = stream[p], v = stream[p + 1];
    p += 2;
    if (n > 0) {
      if (y >= rows || n > width - x) return std::nullopt;
      uint8_t* row = base + y * stride;
      for (size_t k = 0; k < n; ++k) {
        const uint8_t pixel =
            bit_count == 8 ? v : static_cast<uint8_t>(k % 2 == 0 ? v >> 4 : v & 0x0F);
        SetPixel(row, x++, pixel, bit_count);
      }
      continue;
    }
    switch (v) {
      case 0:  // end of row; one may follow the last row
        if (y >= rows) return std::nullopt;
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return out;
      case 2: {
        if (p + 2 > size) return std::nullopt;
        const size_t dx = stream[p], dy = stream[p + 1];
        p += 2;
        if (dx > width - x || dy > rows - y) return std::nullopt;
        x += dx;
        y += dy;
        break;
      }
      default: {
        const size_t count = v;
        const size_t bytes = bit_count == 8 ? count : (count + 1) / 2;
        const size_t padded = bytes + (bytes % 2);
        if (padded > size - p || y >= rows || count > width - x) return std::nullopt;
        uint8_t* row = base + y * stride;
        for (size_t k = 0; k < count; ++k) {
          const uint8_t b = stream[p + (bit_count == 8 ? k : k / 2)];
          const uint8_t pixel =
              bit_count == 8 ? b : static_cast<uint8_t>(k % 2 == 0 ? b >> 4 : b & 0x0F);
          SetPixel(row, x++, pixel, bit_count);
        }
        p += padded;
        break;
      }
    }
  }
  // A stream may end without its end-of-bitmap mark; what it drew stands.
  return out;
}
