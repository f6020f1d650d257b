// Text of a binary PowerPoint presentation: the "PowerPoint Document"
// stream, a tree of records, all integers little-endian:
//   record      u16 version and instance (version: low 4 bits, 0xF for a
//               container; instance: high 12 bits), u16 type, u32 length,
//               then length bytes: a container's are records again
//   Document           0x03E8  container; its SlideListWithText (0x0FF0) of
//                              instance 0 lists the slides: a
//                              SlidePersistAtom (0x03F3) starts each slide's
//                              text; instances 1 and 2 are for the masters
//                              and the notes
//   Slide              0x03EE  container; text of its own shapes
//   MainMaster 0x03F8, Notes 0x03F0, Handout 0x0FC9: not read
//   TextCharsAtom      0x0FA0  UTF-16LE characters
//   TextBytesAtom      0x0FA8  8-bit characters, the low bytes of UTF-16
// In text atoms 13 ends a paragraph and 11 a line.
// The text is, slide by slide in stream order, the slide list's text for
// the slide and then the slide's own.
#include <algorithm>
#include <vector>

#include "converters/quill/cp1252.h"
#include "converters/quill/office_text.h"
#include "platform/coding.h"

namespace quill {

namespace {

constexpr uint16_t kContainerVersion = 0xF;
constexpr uint16_t kDocument = 0x03E8;
constexpr uint16_t kSlide = 0x03EE;
constexpr uint16_t kNotes = 0x03F0;
constexpr uint16_t kMainMaster = 0x03F8;
constexpr uint16_t kHandout = 0x0FC9;
constexpr uint16_t kSlideListWithText = 0x0FF0;
constexpr uint16_t kSlideListOfSlides = 0;
constexpr uint16_t kSlidePersistAtom = 0x03F3;
constexpr uint16_t kTextCharsAtom = 0x0FA0;
constexpr uint16_t kTextBytesAtom = 0x0FA8;

class Walker {
 public:
  explicit Walker(const OfficeLimits& limits) : limits_(limits) {}

  // Where text atoms are: in the slide list, in a slide, or elsewhere.
  enum class Where { kElsewhere, kList, kSlide };

  // Records of `data`, `depth` containers down; in a slide, `slide` is its
  // index.
  void Walk(std::string_view data, int depth, Where where, size_t slide = 0) {
    if (depth > limits_.nesting_depth) return;
    lumora::Decoder d(data);
    for (;;) {
      uint16_t version = 0, type = 0;
      uint32_t length = 0;
      std::string_view body;
      // A record past its container ends the container.
      if (!d.GetFixed16(&version) || !d.GetFixed16(&type) || !d.GetFixed32(&length) ||
          !d.GetBytes(length, &body) || size_ > limits_.text_bytes) {
        return;
      }
      const uint16_t instance = version >> 4;
      if ((version & 0xF) == kContainerVersion) {
        if (type == kMainMaster || type == kNotes || type == kHandout) continue;
        if (type == kSlideListWithText) {
          if (instance == kSlideListOfSlides) Walk(body, depth + 1, Where::kList);
        } else if (type == kSlide) {
          slides_.emplace_back();
          Walk(body, depth + 1, Where::kSlide, slides_.size() - 1);
        } else {
          Walk(body, depth + 1, where, slide);
        }
      } else if (type == kSlidePersistAtom && where == Where::kList) {
        listed_.emplace_back();
      } else if (type == kTextCharsAtom || type == kTextBytesAtom) {
        if (where == Where::kSlide) {
          AppendAtom(body, type == kTextCharsAtom, &slides_[slide]);
        } else if (where == Where::kList && !listed_.empty()) {
          AppendAtom(body, type == kTextCharsAtom, &listed_.back());
        }
      }
    }
  }

  std::string Text() {
    std::string text;
    for (size_t i = 0; i < std::max(listed_.size(), slides_.size()); ++i) {
      if (i < listed_.size()) text += listed_[i];
      if (i < slides_.size()) text += slides_[i];
    }
    return text;
  }

 private:
  void AppendAtom(std::string_view body, bool wide, std::string* to) {
    const size_t before = to->size();
    std::string chars;
    if (wide) {
      chars = Utf16ToCp1252(body.substr(0, body.size() & ~size_t{1}), false);
    } else {
      for (char c : body) AppendCp1252(&chars, static_cast<uint8_t>(c));
    }
    for (char c : chars) {
      if (c == '\r' || c == '\v') {
        to->append(kLineEnd);
      } else if (c == '\t' || static_cast<uint8_t>(c) >= 0x20) {
        to->push_back(c);
      }
    }
    EndLine(to);
    size_ += to->size() - before;
  }

  const OfficeLimits& limits_;
  std::vector<std::string> listed_;  // the slide list's text, a slide each
  std::vector<std::string> slides_;  // the slides' own text
  size_t size_ = 0;
};

}  // namespace

std::string PptText(std::string_view document, const OfficeLimits& limits) {
  Walker walker(limits);
  walker.Walk(document, 0, Walker::Where::kElsewhere);
  return walker.Text();
}

}  // namespace quill
