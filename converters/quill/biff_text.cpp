// Text of a binary Excel workbook (BIFF8): the "Workbook" stream, a series
// of records, all integers little-endian:
//   record       u16 type, u16 length, length bytes
//   BOF          0x0809: u16 version (0x0600), u16 kind, ...; the first
//                record, else the stream is not read
//   FILEPASS     0x002F: the workbook is encrypted; no text at all
//   BOUNDSHEET   0x0085: u32 position, u8 state, u8 kind, short string name
//   SST          0x00FC: u32 total, u32 unique, then the shared strings;
//                the strings run on into the CONTINUE records (0x003C)
//                that follow it, and a string's characters split across
//                two records go on after a fresh flags byte
//   LABELSST     0x00FD: u16 row, u16 column, u16 format, u32 string index
//   LABEL        0x0204: u16 row, u16 column, u16 format, string
//   NUMBER       0x0203: u16 row, u16 column, u16 format, f64
//   RK           0x027E: u16 row, u16 column, u16 format, u32 rk
//   MULRK        0x00BD: u16 row, u16 first column, (u16 format, u32 rk)*,
//                u16 last column
// Strings: a count of characters (u8 in a short string, else u16), u8 flags
// (0x01 16-bit characters, else 8-bit ones that are the low bytes of
// UTF-16; in the shared strings 0x08 a u16 run count and 0x04 a u32
// extension size follow), the characters, then 4 bytes a run and the
// extension, both skipped.
// An rk: bit 0 the value is a hundredth of it, bit 1 it is the signed
// integer of bits 2-31, else bits 2-31 are the top of an IEEE double.
// The text is the sheets' names, then every cell's text or number (as a
// plain decimal) in stream order, a line each.
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "converters/quill/office_text.h"
#include "platform/coding.h"
#include "platform/cp1252.h"

namespace quill {

namespace {

constexpr uint16_t kBof = 0x0809;
constexpr uint16_t kBiff8 = 0x0600;
constexpr uint16_t kFilePass = 0x002F;
constexpr uint16_t kBoundSheet = 0x0085;
constexpr uint16_t kSst = 0x00FC;
constexpr uint16_t kContinue = 0x003C;
constexpr uint16_t kLabelSst = 0x00FD;
constexpr uint16_t kLabel = 0x0204;
constexpr uint16_t kNumber = 0x0203;
constexpr uint16_t kRk = 0x027E;
constexpr uint16_t kMulRk = 0x00BD;

constexpr uint8_t kHighByte = 0x01;
constexpr uint8_t kExtString = 0x04;
constexpr uint8_t kRichString = 0x08;
constexpr size_t kCellHeader = 6;  // row, column, format
// Shared strings past this many are not read.
constexpr uint32_t kMaxSharedStrings = 1u << 20;

struct Record {
  uint16_t type = 0;
  std::string_view data;
};

// A record past the stream's end ends it.
bool NextRecord(lumora::Decoder* d, Record* r) {
  uint16_t length = 0;
  return d->GetFixed16(&r->type) && d->GetFixed16(&length) && d->GetBytes(length, &r->data);
}

// Reads the bytes of a record and the CONTINUE records after it as one
// run, knowing where each record starts.
class RunOn {
 public:
  explicit RunOn(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  bool GetFixed8(uint8_t* v) {
    if (!Settle()) return false;
    *v = static_cast<uint8_t>(parts_[part_][pos_++]);
    return true;
  }
  bool GetFixed16(uint16_t* v) {
    uint8_t a = 0, b = 0;
    if (!GetFixed8(&a) || !GetFixed8(&b)) return false;
    *v = static_cast<uint16_t>(a | (b << 8));
    return true;
  }
  bool GetFixed32(uint32_t* v) {
    uint16_t a = 0, b = 0;
    if (!GetFixed16(&a) || !GetFixed16(&b)) return false;
    *v = a | (uint32_t{b} << 16);
    return true;
  }
  bool Skip(uint64_t n) {
    while (n > 0) {
      if (!Settle()) return false;
      const size_t k = static_cast<size_t>(std::min<uint64_t>(n, parts_[part_].size() - pos_));
      pos_ += k;
      n -= k;
    }
    return true;
  }
  // `count` characters; at the start of each further record a flags byte
  // says their width afresh.
  bool GetChars(uint32_t count, bool high_byte, std::string* out) {
    while (count > 0) {
      if (pos_ == parts_[part_].size()) {
        uint8_t flags = 0;
        if (!GetFixed8(&flags)) return false;
        high_byte = (flags & kHighByte) != 0;
      }
      const std::string_view rest = parts_[part_].substr(pos_);
      const size_t width = high_byte ? 2 : 1;
      const size_t n = std::min<size_t>(count, rest.size() / width);
      if (n == 0) return false;  // half a character at a record's end
      AppendChars(rest.substr(0, n * width), high_byte, out);
      pos_ += n * width;
      count -= static_cast<uint32_t>(n);
    }
    return true;
  }

  static void AppendChars(std::string_view bytes, bool high_byte, std::string* out) {
    if (high_byte) {
      out->append(lumora::Utf16ToCp1252(bytes, false));
    } else {
      for (char c : bytes) lumora::AppendCp1252(out, static_cast<uint8_t>(c));
    }
  }

 private:
  // Moves past spent records; false at the end.
  bool Settle() {
    while (part_ < parts_.size() && pos_ == parts_[part_].size()) {
      ++part_;
      pos_ = 0;
    }
    return part_ < parts_.size();
  }

  std::vector<std::string_view> parts_;
  size_t part_ = 0;
  size_t pos_ = 0;
};

std::vector<std::string> SharedStrings(std::vector<std::string_view> parts) {
  RunOn in(std::move(parts));
  std::vector<std::string> strings;
  uint32_t total = 0, unique = 0;
  if (!in.GetFixed32(&total) || !in.GetFixed32(&unique)) return strings;
  for (uint32_t i = 0; i < unique && i < kMaxSharedStrings; ++i) {
    uint16_t count = 0, runs = 0;
    uint8_t flags = 0;
    uint32_t extension = 0;
    if (!in.GetFixed16(&count) || !in.GetFixed8(&flags)) break;
    if ((flags & kRichString) != 0 && !in.GetFixed16(&runs)) break;
    if ((flags & kExtString) != 0 && !in.GetFixed32(&extension)) break;
    std::string s;
    const bool whole = in.GetChars(count, (flags & kHighByte) != 0, &s);
    strings.push_back(std::move(s));
    if (!whole || !in.Skip(uint64_t{runs} * 4 + extension)) break;
  }
  return strings;
}

// A string with a u8 (short) or u16 count at the start of `d`.
bool GetString(lumora::Decoder* d, bool short_count, std::string* out) {
  uint16_t count = 0;
  uint8_t count8 = 0, flags = 0;
  if (short_count ? !d->GetFixed8(&count8) : !d->GetFixed16(&count)) return false;
  if (short_count) count = count8;
  if (!d->GetFixed8(&flags)) return false;
  const bool high_byte = (flags & kHighByte) != 0;
  std::string_view chars;
  if (!d->GetBytes(size_t{count} * (high_byte ? 2 : 1), &chars)) return false;
  RunOn::AppendChars(chars, high_byte, out);
  return true;
}

void AppendNumber(double value, std::string* text) {
  if (!std::isfinite(value)) return;
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return;
  text->append(buffer, r.ptr);
  EndLine(text);
}

double RkValue(uint32_t rk) {
  double value;
  if ((rk & 2) != 0) {
    value = static_cast<int32_t>(rk) >> 2;
  } else {
    const uint64_t bits = uint64_t{rk & 0xFFFFFFFCu} << 32;
    std::memcpy(&value, &bits, sizeof value);
  }
  return (rk & 1) != 0 ? value / 100 : value;
}

}  // namespace

std::string BiffText(std::string_view workbook, const OfficeLimits& limits) {
  lumora::Decoder d(workbook);
  Record r;
  if (!NextRecord(&d, &r) || r.type != kBof || r.data.size() < 2 ||
      lumora::DecodeFixed16(r.data.data()) != kBiff8) {
    return "";
  }
  std::string text;
  std::vector<std::string> shared;
  while (NextRecord(&d, &r) && text.size() < limits.text_bytes) {
    lumora::Decoder fields(r.data);
    switch (r.type) {
      case kFilePass:
        return "";
      case kBoundSheet: {
        std::string name;
        if (fields.Skip(6) && GetString(&fields, true, &name)) {
          text += name;
          EndLine(&text);
        }
        break;
      }
      case kSst: {
        std::vector<std::string_view> parts{r.data};
        for (lumora::Decoder next = d; NextRecord(&next, &r) && r.type == kContinue; d = next) {
          parts.push_back(r.data);
        }
        shared = SharedStrings(std::move(parts));
        break;
      }
      case kLabelSst: {
        uint32_t index = 0;
        if (fields.Skip(kCellHeader) && fields.GetFixed32(&index) && index < shared.size()) {
          text += shared[index];
          EndLine(&text);
        }
        break;
      }
      case kLabel: {
        std::string s;
        if (fields.Skip(kCellHeader) && GetString(&fields, false, &s)) {
          text += s;
          EndLine(&text);
        }
        break;
      }
      case kNumber: {
        uint64_t bits = 0;
        if (fields.Skip(kCellHeader) && fields.GetFixed64(&bits)) {
          double value;
          std::memcpy(&value, &bits, sizeof value);
          AppendNumber(value, &text);
        }
        break;
      }
      case kRk: {
        uint32_t rk = 0;
        if (fields.Skip(kCellHeader) && fields.GetFixed32(&rk)) AppendNumber(RkValue(rk), &text);
        break;
      }
      case kMulRk: {
        uint32_t rk = 0;
        // Row and first column, then six bytes a cell, then the last column.
        if (!fields.Skip(4)) break;
        while (fields.remaining() >= 6 + 2 && fields.Skip(2) && fields.GetFixed32(&rk)) {
          AppendNumber(RkValue(rk), &text);
        }
        break;
      }
      default:
        break;
    }
  }
  return text;
}

}  // namespace quill
