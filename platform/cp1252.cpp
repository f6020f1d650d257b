// Windows-1252 from and to Unicode and the OEM code page.
#include "platform/cp1252.h"

#include <iconv.h>

namespace lumora {

namespace {

// A byte table from one code page to another, by the system's converter; bytes that the target
// cannot hold become a blank, and the ASCII half maps to itself.
struct CodePageTable {
  unsigned char map[256];
  CodePageTable(const char* to, const char* from) {
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return;
    for (int i = 128; i < 256; ++i) {
      char in = static_cast<char>(i), out[8];
      char* pin = &in;
      char* pout = out;
      size_t in_left = 1, out_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      size_t r = iconv(cd, &pin, &in_left, &pout, &out_left);
      map[i] = (r == static_cast<size_t>(-1) || pout - out != 1)
                   ? ' '
                   : static_cast<unsigned char>(out[0]);
    }
    iconv_close(cd);
  }
};

// Windows-1252 bytes 0x80-0x9F and the characters they hold (0: none).
constexpr uint16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is
// malformed.
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t* cp) {
  const auto b0 = static_cast<uint8_t>(s[i]);
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  }
  size_t len;
  uint32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, min = 0x80, *cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, min = 0x800, *cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, *cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (s.size() - i < len) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (b & 0x3F);
  }
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

uint32_t Cp1252ToUnicode(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

void AppendCp1252(std::string* out, uint32_t cp) {
  if (cp == 0) {
    out->push_back(' ');
    return;
  }
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
    out->push_back(static_cast<char>(cp));
    return;
  }
  for (int i = 0; i < 32; ++i) {
    if (kHigh[i] != 0 && kHigh[i] == cp) {
      out->push_back(static_cast<char>(0x80 + i));
      return;
    }
  }
  out->push_back(' ');
}

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    // A run of ASCII but NUL goes over as it stands, in one piece.
    size_t j = i;
    while (j < utf8.size() && static_cast<uint8_t>(utf8[j]) - 1u < 0x7Fu) ++j;
    if (j > i) {
      out.append(utf8.data() + i, j - i);
      i = j;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = DecodeUtf8(utf8, i, &cp);
    if (len == 0) {
      out.push_back(' ');
      ++i;
    } else {
      AppendCp1252(&out, cp);
      i += len;
    }
  }
  return out;
}

std::string Utf16ToCp1252(std::string_view utf16, bool big_endian) {
  std::string out;
  out.reserve(utf16.size() / 2 + 1);
  auto unit = [&](size_t i) -> uint32_t {
    const auto a = static_cast<uint8_t>(utf16[i]);
    const auto b = static_cast<uint8_t>(utf16[i + 1]);
    return big_endian ? (uint32_t{a} << 8) | b : (uint32_t{b} << 8) | a;
  };
  size_t i = 0;
  for (; i + 1 < utf16.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < utf16.size()) {
      const uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Every character past U+FFFF lies outside Windows-1252.
        out.push_back(' ');
        i += 2;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      out.push_back(' ');
    } else {
      AppendCp1252(&out, u);
    }
  }
  if (i < utf16.size()) out.push_back(' ');
  return out;
}

bool LooksLikeUtf8(std::string_view bytes) {
  bool multi = false;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    uint32_t cp = 0;
    const size_t len = DecodeUtf8(bytes, i, &cp);
    if (len == 0) return false;
    multi = multi || len > 1;
    i += len;
  }
  return multi;
}

const unsigned char* Cp1252ToOem() {
  static const CodePageTable table("CP437", "CP1252");
  return table.map;
}

const unsigned char* OemToCp1252() {
  static const CodePageTable table("CP1252", "CP437");
  return table.map;
}

}  // namespace lumora
