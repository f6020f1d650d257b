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
//   SlidePersistAtom   0x03F3  u32 the slide's persist id, ...
// In text atoms 13 ends a paragraph and 11 a line.
//
// Where the current objects are (the stream also keeps the objects that
// later edits replaced):
//   "Current User" stream: record header, u32 size, u32 token, u32 offset
//                  of the newest UserEditAtom in the document stream
//   UserEditAtom   0x0FF5: u32 last slide, u16 version, u8 minor, u8 major,
//                  u32 offset of the previous edit (0: none), u32 offset of
//                  its PersistDirectoryAtom, u32 the document's persist id
//   PersistDirectoryAtom 0x1772: entries of u32 (bits 0-19 first id, bits
//                  20-31 count) then count u32 offsets of those ids
// A newer edit's offset for an id wins over an older one's.
// The text is, slide by slide in the slide list's order, the list's text
// for the slide and then the slide's own. When the edits cannot be
// followed, the slides are taken in stream order.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "converters/quill/office_text.h"
#include "platform/coding.h"
#include "platform/cp1252.h"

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
constexpr uint16_t kUserEditAtom = 0x0FF5;
constexpr uint16_t kPersistDirectoryAtom = 0x1772;
constexpr size_t kRecordHeader = 8;
// Edits followed, and persist entries read over all of them.
constexpr size_t kMaxEdits = 4096;
constexpr size_t kMaxPersistEntries = 1u << 20;

struct RecordAt {
  uint16_t version = 0;
  uint16_t type = 0;
  std::string_view body;
};

// The record at `offset` of `stream`.
bool ReadRecord(std::string_view stream, uint64_t offset, RecordAt* r) {
  if (offset > stream.size()) return false;
  lumora::Decoder d(stream.substr(offset));
  uint32_t length = 0;
  return d.GetFixed16(&r->version) && d.GetFixed16(&r->type) && d.GetFixed32(&length) &&
         d.GetBytes(length, &r->body);
}

// The offsets of the current persisted objects by id, and the document's
// id; false when the edits cannot be followed.
bool PersistOffsets(std::string_view document, std::string_view current_user,
                    std::map<uint32_t, uint32_t>* offsets, uint32_t* document_id) {
  lumora::Decoder user(current_user);
  uint32_t size = 0, token = 0, edit = 0;
  if (!user.Skip(kRecordHeader) || !user.GetFixed32(&size) || !user.GetFixed32(&token) ||
      !user.GetFixed32(&edit)) {
    return false;
  }
  std::set<uint32_t> seen_edits, seen_directories;
  size_t entries = 0;
  for (size_t n = 0; n < kMaxEdits && seen_edits.insert(edit).second; ++n) {
    RecordAt r;
    uint32_t last_slide = 0, versions = 0, previous = 0, directory = 0, doc = 0;
    if (!ReadRecord(document, edit, &r) || r.type != kUserEditAtom) return false;
    lumora::Decoder d(r.body);
    if (!d.GetFixed32(&last_slide) || !d.GetFixed32(&versions) || !d.GetFixed32(&previous) ||
        !d.GetFixed32(&directory) || !d.GetFixed32(&doc)) {
      return false;
    }
    if (n == 0) *document_id = doc;
    if (seen_directories.insert(directory).second) {
      if (!ReadRecord(document, directory, &r) || r.type != kPersistDirectoryAtom) return false;
      lumora::Decoder dir(r.body);
      uint32_t packed = 0;
      while (dir.GetFixed32(&packed)) {
        const uint32_t first = packed & 0xFFFFF;
        for (uint32_t k = 0, offset = 0; k < (packed >> 20) && dir.GetFixed32(&offset); ++k) {
          if (++entries > kMaxPersistEntries) return true;
          offsets->emplace(first + k, offset);
        }
      }
    }
    if (previous == 0) return true;
    edit = previous;
  }
  return true;
}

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
        if (body.size() >= 4) listed_.back().id = lumora::DecodeFixed32(body.data());
      } else if (type == kTextCharsAtom || type == kTextBytesAtom) {
        if (where == Where::kSlide) {
          AppendAtom(body, type == kTextCharsAtom, &slides_[slide]);
        } else if (where == Where::kList && !listed_.empty()) {
          AppendAtom(body, type == kTextCharsAtom, &listed_.back().text);
        }
      }
    }
  }

  // The slides in stream order.
  std::string Text() {
    std::string text;
    for (size_t i = 0; i < std::max(listed_.size(), slides_.size()); ++i) {
      if (i < listed_.size()) text += listed_[i].text;
      if (i < slides_.size()) text += slides_[i];
    }
    return text;
  }

  // The slides of the current document in the slide list's order; false
  // when it is not found.
  bool CurrentText(std::string_view stream, std::string_view current_user, std::string* text) {
    std::map<uint32_t, uint32_t> offsets;
    uint32_t document_id = 0;
    if (!PersistOffsets(stream, current_user, &offsets, &document_id)) return false;
    const auto doc = offsets.find(document_id);
    RecordAt r;
    if (doc == offsets.end() || !ReadRecord(stream, doc->second, &r) || r.type != kDocument) {
      return false;
    }
    Walk(r.body, 1, Where::kElsewhere);
    for (const Listed& slide : listed_) {
      *text += slide.text;
      const auto at = offsets.find(slide.id);
      if (at == offsets.end() || !ReadRecord(stream, at->second, &r) || r.type != kSlide) continue;
      slides_.clear();
      slides_.emplace_back();
      Walk(r.body, 1, Where::kSlide, 0);
      *text += slides_[0];
    }
    return true;
  }

 private:
  void AppendAtom(std::string_view body, bool wide, std::string* to) {
    const size_t before = to->size();
    std::string chars;
    if (wide) {
      chars = lumora::Utf16ToCp1252(body.substr(0, body.size() & ~size_t{1}), false);
    } else {
      for (char c : body) lumora::AppendCp1252(&chars, static_cast<uint8_t>(c));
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
  struct Listed {
    uint32_t id = 0;  // the slide's persist id
    std::string text;
  };
  std::vector<Listed> listed_;       // the slide list's text, a slide each
  std::vector<std::string> slides_;  // the slides' own text
  size_t size_ = 0;
};

}  // namespace

std::string PptText(std::string_view document, std::string_view current_user,
                    const OfficeLimits& limits) {
  std::string text;
  if (Walker(limits).CurrentText(document, current_user, &text)) return text;
  Walker walker(limits);
  walker.Walk(document, 0, Walker::Where::kElsewhere);
  return walker.Text();
}

}  // namespace quill
