// Bitmap files for the kit's tests, built field by field.
#pragma once

#include <string>

#include "hub/controls/dib_format.h"
#include "hub/controls/kit_resources.h"
#include "platform/coding.h"

namespace kit_test {

// A packed DIB with an explicit header; the bits are `bits` as given.
inline std::string PackedDib(LONG width, LONG height, WORD bit_count, DWORD clr_used,
                             const std::string& bits, DWORD compression = BI_RGB,
                             DWORD header_size = 40) {
  std::string out;
  lumora::PutFixed32(&out, header_size);
  lumora::PutFixed32(&out, static_cast<uint32_t>(width));
  lumora::PutFixed32(&out, static_cast<uint32_t>(height));
  lumora::PutFixed16(&out, 1);
  lumora::PutFixed16(&out, bit_count);
  lumora::PutFixed32(&out, compression);
  lumora::PutFixed32(&out, static_cast<uint32_t>(bits.size()));
  lumora::PutFixed32(&out, 0);
  lumora::PutFixed32(&out, 0);
  lumora::PutFixed32(&out, clr_used);
  lumora::PutFixed32(&out, 0);
  out.resize(header_size, '\0');
  const size_t entries = clr_used != 0 ? clr_used : (bit_count <= 8 ? (1u << bit_count) : 0);
  for (size_t i = 0; i < entries; ++i) {
    out.append({static_cast<char>(i), static_cast<char>(i + 1), static_cast<char>(i + 2), 0});
  }
  return out + bits;
}

// A bitmap file around a packed DIB; bits right after the table.
inline std::string DibFile(const std::string& packed) {
  std::string out = "BM";
  lumora::PutFixed32(&out, static_cast<uint32_t>(14 + packed.size()));
  lumora::PutFixed32(&out, 0);
  lumora::PutFixed32(&out, 0);  // bits follow the table
  return out + packed;
}

}  // namespace kit_test
