// Text of a binary Word document (Word 97 and later) through its piece
// table. All integers little-endian.
//
// "WordDocument" stream, the file information block at offset 0:
//   0    u16 wIdent        0xA5EC
//   2    u16 nFib          193 or more (older versions are not read)
//   10   u16 flags         0x0100 encrypted; 0x0200 the table stream is
//                          "1Table", else "0Table"
//   32   u16 csw           then csw u16
//        u16 cslw          then cslw u32
//        u16 cbRgFcLcb     then cbRgFcLcb (fc u32, lcb u32) pairs; pair 33
//                          is the piece table's (fcClx, lcbClx) in the
//                          table stream
// The table stream at fcClx, lcbClx bytes:
//   Prc*   u8 0x01, i16 cbGrpprl, cbGrpprl bytes   (skipped)
//   Pcdt   u8 0x02, u32 lcb, then lcb bytes:
//            (n + 1) u32 character positions, then n 8-byte pieces
//            (u16 flags, u32 fc, u16 prm); n = (lcb - 4) / 12
// A piece holds positions [cp[i], cp[i+1]). Bit 30 of fc set: 8-bit
// Windows-1252 characters at byte (fc & 0x3FFFFFFF) / 2 of "WordDocument";
// clear: UTF-16LE characters at byte fc.
//
// Characters: 13 (paragraph), 7 (cell or row end), 11 (line break) and 12
// (page or section break) end a line; 30 is a hyphen; 19, 20
// and 21 begin, separate and end a field, whose instructions (between 19
// and 20) are dropped and result kept; other control characters (note
// numbers, pictures, optional hyphens) are dropped.
#include <string>
#include <vector>

#include "converters/quill/office_text.h"
#include "platform/coding.h"
#include "platform/cp1252.h"

namespace quill {

namespace {

constexpr uint16_t kWordIdent = 0xA5EC;
constexpr uint16_t kMinNFib = 193;
constexpr uint16_t kFlagEncrypted = 0x0100;
constexpr uint16_t kFlagWhichTable = 0x0200;
constexpr size_t kFlagsOffset = 10;
constexpr size_t kCswOffset = 32;
constexpr uint32_t kClxPair = 33;
constexpr uint8_t kClxPrc = 0x01;
constexpr uint8_t kClxPcdt = 0x02;
constexpr size_t kPieceBytes = 8;
constexpr uint32_t kFcCompressed = 0x40000000;
constexpr uint32_t kFcMask = 0x3FFFFFFF;

constexpr uint32_t kParagraphEnd = 13;
constexpr uint32_t kCellEnd = 7;
constexpr uint32_t kLineBreak = 11;
constexpr uint32_t kPageBreak = 12;
constexpr uint32_t kNonBreakingHyphen = 30;
constexpr uint32_t kFieldBegin = 19;
constexpr uint32_t kFieldSeparator = 20;
constexpr uint32_t kFieldEnd = 21;
// Fields nested deeper than this are dropped whole.
constexpr size_t kMaxFieldDepth = 64;

// Where the piece table lies in the table stream: (fcClx, lcbClx).
bool FindClx(std::string_view word, uint32_t* fc, uint32_t* lcb, uint16_t* flags) {
  lumora::Decoder d(word);
  uint16_t ident = 0, nfib = 0, csw = 0, cslw = 0, pairs = 0;
  if (!d.GetFixed16(&ident) || ident != kWordIdent || !d.GetFixed16(&nfib) || nfib < kMinNFib) {
    return false;
  }
  if (!d.Skip(kFlagsOffset - 4) || !d.GetFixed16(flags)) return false;
  if (!d.Skip(kCswOffset - kFlagsOffset - 2) || !d.GetFixed16(&csw) || !d.Skip(csw * 2u) ||
      !d.GetFixed16(&cslw) || !d.Skip(cslw * 4u) || !d.GetFixed16(&pairs) || pairs <= kClxPair) {
    return false;
  }
  return d.Skip(kClxPair * 8) && d.GetFixed32(fc) && d.GetFixed32(lcb);
}

// The characters of the pieces in order, as they come.
class TextSink {
 public:
  // A UTF-16 character.
  void Put(uint32_t c) {
    if (Visible(c)) lumora::AppendCp1252(&text_, c);
  }
  // A Windows-1252 byte: the code page's own already.
  void PutByte(uint8_t b) {
    if (b < 0x80) {
      Put(b);
    } else if (Visible(b)) {
      text_.push_back(static_cast<char>(b));
    }
  }
  size_t size() const { return text_.size(); }
  std::string Take() { return std::move(text_); }

 private:
  // Handles the control characters; true for one to append.
  bool Visible(uint32_t c) {
    if (c == kFieldBegin) {
      // A field is instructions until its separator.
      if (fields_.size() < kMaxFieldDepth) {
        fields_.push_back(true);
      } else {
        ++too_deep_;
      }
      return false;
    }
    if (c == kFieldSeparator) {
      if (too_deep_ == 0 && !fields_.empty()) fields_.back() = false;
      return false;
    }
    if (c == kFieldEnd) {
      if (too_deep_ > 0) {
        --too_deep_;
      } else if (!fields_.empty()) {
        fields_.pop_back();
      }
      return false;
    }
    if (too_deep_ > 0) return false;
    for (bool instructions : fields_) {
      if (instructions) return false;
    }
    if (c == kParagraphEnd || c == kCellEnd || c == kLineBreak || c == kPageBreak) {
      text_.append(kLineEnd);
      return false;
    }
    if (c == kNonBreakingHyphen) {
      text_.push_back('-');
      return false;
    }
    return c == '\t' || c >= 0x20;
  }

  std::vector<bool> fields_;  // open fields, true while in instructions
  size_t too_deep_ = 0;       // open fields past kMaxFieldDepth
  std::string text_;
};

}  // namespace

std::string WordText(std::string_view word, std::string_view table0, std::string_view table1,
                     const OfficeLimits& limits) {
  uint32_t fc_clx = 0, lcb_clx = 0;
  uint16_t flags = 0;
  if (!FindClx(word, &fc_clx, &lcb_clx, &flags) || (flags & kFlagEncrypted) != 0) return "";
  const std::string_view table = (flags & kFlagWhichTable) != 0 ? table1 : table0;
  if (fc_clx > table.size() || lcb_clx > table.size() - fc_clx) return "";
  lumora::Decoder clx(table.substr(fc_clx, lcb_clx));
  uint8_t kind = 0;
  while (clx.GetFixed8(&kind) && kind == kClxPrc) {
    uint16_t size = 0;
    if (!clx.GetFixed16(&size) || !clx.Skip(static_cast<int16_t>(size) < 0 ? 0 : size)) return "";
  }
  uint32_t lcb = 0;
  std::string_view plc;
  if (kind != kClxPcdt || !clx.GetFixed32(&lcb) || !clx.GetBytes(lcb, &plc) || lcb < 4) return "";
  const size_t pieces = (lcb - 4) / (4 + kPieceBytes);
  const char* cps = plc.data();
  const char* pcds = plc.data() + (pieces + 1) * 4;

  TextSink sink;
  for (size_t i = 0; i < pieces && sink.size() < limits.text_bytes; ++i) {
    const uint32_t start = lumora::DecodeFixed32(cps + i * 4);
    const uint32_t end = lumora::DecodeFixed32(cps + i * 4 + 4);
    const uint32_t fc = lumora::DecodeFixed32(pcds + i * kPieceBytes + 2);
    if (end < start) break;
    const uint64_t count = end - start;
    const bool compressed = (fc & kFcCompressed) != 0;
    const uint64_t offset = compressed ? (fc & kFcMask) / 2 : fc;
    const uint64_t bytes = compressed ? count : count * 2;
    // A piece past the stream ends the text.
    if (offset > word.size() || bytes > word.size() - offset) break;
    const std::string_view run = word.substr(offset, bytes);
    if (compressed) {
      for (char ch : run) sink.PutByte(static_cast<uint8_t>(ch));
    } else {
      for (size_t k = 0; k + 1 < run.size(); k += 2)
        sink.Put(lumora::DecodeFixed16(run.data() + k));
    }
  }
  return sink.Take();
}

}  // namespace quill
