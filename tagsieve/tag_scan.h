// The tag scanner under Tagsieve: finding the next tag, skipping to a tag's
// end and reading a tag's attributes. Internal to the library.
//
// All functions work on a page given as [pos, limit): limit is one past the
// page's last character and no function reads at or beyond it. Positions
// handed out always lie inside the page. Tag names and attribute values are
// texts into the page.
#pragma once

#include "tagsieve/text.h"

namespace tagsieve {

// Tag numbers. An end tag has the number of its name plus kEndTag.
enum TagNumber {
  kTagA = 1,
  kTagImg = 2,
  kTagTable = 3,
  kTagTd = 4,
  kTagTh = 5,
  kTagTr = 6,
  kTagUl = 7,
  kTagOl = 8,
  kTagLi = 9,
  kTagComment = 10,
  kTagMeta = 11,
  kTagBr = 12,
  kTagHr = 13,
  kTagP = 14,
  kTagCenter = 15,
  kTagPre = 16,
  kTagTitle = 17,
  kTagHtml = 18,
  kTagUnknown = 900,
  kNoFurtherTag = 901,
};
constexpr int kEndTag = 20;

// The number of a start-tag name (ASCII case ignored, whole length), or
// kTagUnknown.
int IdentifyTagName(const text& name);
// kNoFurtherTag for an empty name; for a name that begins with "/" the
// number of the rest plus kEndTag; else IdentifyTagName.
int IdentifyTagType(const text& name);

struct FoundTag {
  const char* lt = nullptr;  // the tag's "<"
  text name;                 // from after "<" and any spaces to before " " or ">"
};

// The next tag at or after pos: the next "<", spaces (32) after it skipped,
// the name up to the first space or ">". False when there is no "<" or no
// space or ">" after it. The name may be zero-length ("<>").
bool FindNextTag(const char* pos, const char* limit, FoundTag* out);

// The next ">" at or after pos that no double-quoted stretch hides (a double
// quote opens a stretch that the next one closes). Null when the page ends
// first.
const char* SkipToTagEnd(const char* pos, const char* limit);

// What a tag's attribute reader does with the names it meets.
class AttributeSink {
 public:
  virtual ~AttributeSink() = default;
  // Whether a value follows this name.
  virtual bool WantsValue(const text& name) { return true; }
  // A non-empty value read after a name that wants one.
  virtual void Value(const text& name, const text& value) {}
  // A name read without a value.
  virtual void Bare(const text& name) {}
};

// Reads attributes from pos, which lies in or just after the tag's name.
// Returns the position where reading stopped: the ">" that ends the
// attributes, never a position past it. Null when the page ends first.
const char* ReadAttributes(const char* pos, const char* limit, AttributeSink* sink);

}  // namespace tagsieve
