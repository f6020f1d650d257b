// Tagsieve: the HTML parser (see Tagsieve.h).
#include "tagsieve/Tagsieve.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <new>

#include "platform/text_case.h"
#include "tagsieve/tag_scan.h"

using tagsieve::AttributeSink;
using tagsieve::FoundTag;

namespace {

bool NameIs(const text& name, const char* word) {
  const size_t n = std::strlen(word);
  if (static_cast<size_t>(name.GetLength()) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (lumora::AsciiLower(name.m_pStart[i]) != word[i]) return false;
  }
  return true;
}

// Finds tags from positions that never move back. While the position has not
// passed the "<" found last, that tag is still the next one: when text
// before a tag holds a ">", the scan meets the same tag again, and the
// memory keeps that from costing a second search.
class TagFinder {
 public:
  explicit TagFinder(const char* limit) : limit_(limit) {}

  // The next tag at or after pos and its number; false when there is none.
  bool Next(const char* pos, FoundTag* out, int* number) {
    if (!valid_ || pos > last_.lt) {
      valid_ = tagsieve::FindNextTag(pos, limit_, &last_);
      if (!valid_) return false;
      number_ = tagsieve::IdentifyTagType(last_.name);
    }
    *out = last_;
    *number = number_;
    return true;
  }

 private:
  const char* const limit_;
  FoundTag last_;
  int number_ = tagsieve::kNoFurtherTag;
  bool valid_ = false;
};

class AnchorSink : public AttributeSink {
 public:
  explicit AnchorSink(tag_a* a) : a_(a) {}
  void Value(const text& name, const text& value) override {
    if (NameIs(name, "name")) {
      a_->name = value;
    } else if (NameIs(name, "href")) {
      a_->href = value;
    } else if (NameIs(name, "rel")) {
      a_->rel = value;
    } else if (NameIs(name, "rev")) {
      a_->rev = value;
    } else if (NameIs(name, "title")) {
      a_->title = value;
    }
  }

 private:
  tag_a* a_;
};

class ImageSink : public AttributeSink {
 public:
  explicit ImageSink(tag_img* img) : img_(img) {}
  bool WantsValue(const text& name) override {
    static const char* const kValued[] = {"src",   "lowsrc", "alt",    "align",  "height",
                                          "width", "border", "hspace", "vspace", "usemap"};
    for (const char* v : kValued) {
      if (NameIs(name, v)) return true;
    }
    return false;
  }
  void Value(const text& name, const text& value) override {
    if (NameIs(name, "src")) {
      img_->src = value;
    } else if (NameIs(name, "lowsrc")) {
      img_->lowsrc = value;
    } else if (NameIs(name, "usemap")) {
      img_->usemap = value;
    } else if (NameIs(name, "alt")) {
      img_->alt = alt_text(value);
    } else if (NameIs(name, "align")) {
      img_->align_value = value.ConvertToAlign();
    } else if (NameIs(name, "height")) {
      img_->height = value.ConvertToInt();
    } else if (NameIs(name, "width")) {
      img_->width = value.ConvertToInt();
    } else if (NameIs(name, "border")) {
      img_->border = value.ConvertToInt();
    } else if (NameIs(name, "hspace")) {
      img_->hspace = value.ConvertToInt();
    } else if (NameIs(name, "vspace")) {
      img_->vspace = value.ConvertToInt();
    }
  }
  void Bare(const text& name) override {
    if (NameIs(name, "ismap")) img_->ismap = 1;
  }

 private:
  tag_img* img_;
};

// Table and tr tags: a value after every name, all dropped.
class DropSink : public AttributeSink {};

// Td and th tags: names only.
class NamesOnlySink : public AttributeSink {
 public:
  bool WantsValue(const text&) override { return false; }
};

}  // namespace

Tagsieve::Tagsieve(const text& page, const char* page_url) { Load(page, page_url, 0); }

int Tagsieve::Load(const text& page, const char* page_url, int scan) {
  Clear();
  has_url_ = page_url != nullptr;
  url_ = has_url_ ? page_url : "";
  page_ = page;
  if (scan) InitializeHtmlFile();
  return 0;
}

void Tagsieve::Clear() {
  title_.Clear();
  anchors_.clear();
  scanned_ = 0;
}

const char* Tagsieve::Limit() const {
  if (page_.GetLength() == 0) return nullptr;
  return page_.m_pStart + page_.GetLength();
}

const char* Tagsieve::InPage(const char* pos) const {
  const char* limit = Limit();
  if (limit == nullptr || pos == nullptr) return nullptr;
  // Positions from elsewhere are compared as addresses, without assuming
  // they point into the page.
  const auto p = reinterpret_cast<uintptr_t>(pos);
  if (p < reinterpret_cast<uintptr_t>(page_.m_pStart) || p >= reinterpret_cast<uintptr_t>(limit)) {
    return nullptr;
  }
  return pos;
}

void Tagsieve::InitializeHtmlFile() {
  scanned_ = 1;
  const char* const limit = Limit();
  if (limit == nullptr) return;
  TagFinder finder(limit);
  tag_a working;
  bool in_anchor = false;
  bool in_title = false;
  const char* anchor_start = nullptr;
  const char* title_start = nullptr;
  const char* pos = page_.m_pStart;

  while (pos < limit) {
    FoundTag tag;
    int number;
    if (!finder.Next(pos, &tag, &number)) return;
    enum { kNone, kAnchorStarts, kTitleStarts } pending = kNone;
    switch (number) {
      case tagsieve::kTagA: {
        working.Clear();
        AnchorSink sink(&working);
        const char* stop = tagsieve::ReadAttributes(tag.name.m_pStart, limit, &sink);
        if (stop == nullptr) return;
        working.tag.Set(tag.lt, stop - 1, 0);
        pos = stop;
        pending = kAnchorStarts;
        in_anchor = true;
        break;
      }
      case tagsieve::kTagA + tagsieve::kEndTag:
        if (in_anchor && !working.href.IsEmpty() && tag.lt > anchor_start) {
          tag_a found = working;
          found.anchor_text.Set(anchor_start, tag.lt - 1, 0);
          anchors_.push_back(found);
        }
        working.Clear();
        in_anchor = false;
        break;
      case tagsieve::kTagTitle:
        pending = kTitleStarts;
        in_title = true;
        break;
      case tagsieve::kTagTitle + tagsieve::kEndTag:
        if (in_title && tag.lt > title_start) title_.Set(title_start, tag.lt - 1, 0);
        in_title = false;
        break;
      case tagsieve::kTagTable:
      case tagsieve::kTagTr: {
        DropSink sink;
        pos = tagsieve::ReadAttributes(tag.name.m_pStart, limit, &sink);
        if (pos == nullptr) return;
        break;
      }
      case tagsieve::kTagTd:
      case tagsieve::kTagTh: {
        NamesOnlySink sink;
        pos = tagsieve::ReadAttributes(tag.name.m_pStart, limit, &sink);
        if (pos == nullptr) return;
        break;
      }
      case tagsieve::kTagHtml + tagsieve::kEndTag:
        return;
      default:
        break;
    }
    // For tags whose attributes were not read, pos still lies before the
    // tag: quotes and ">" in the text before it take part in the skip.
    const char* gt = tagsieve::SkipToTagEnd(pos, limit);
    if (gt == nullptr) return;
    pos = gt + 1;
    if (pending == kAnchorStarts) anchor_start = pos;
    if (pending == kTitleStarts) title_start = pos;
  }
}

int Tagsieve::bConvertHtmlToPlainText(char** out) {
  const size_t length = static_cast<size_t>(page_.GetLength());
  char* buffer = static_cast<char*>(::operator new(length + 1, std::nothrow));
  *out = buffer;
  if (buffer == nullptr) return 0;
  std::memset(buffer, 0, length + 1);
  const char* const limit = Limit();
  if (limit == nullptr) return 1;

  // Each written byte stands for at least one page byte, so the text never
  // outgrows the buffer.
  char* w = buffer;
  bool separated = true;  // last written was a space, or nothing yet
  for (const char* p = page_.m_pStart; p < limit; ++p) {
    const char c = *p;
    if (c == '<') {
      const char* gt = tagsieve::SkipToTagEnd(p, limit);
      if (gt == nullptr) break;
      p = gt;
    } else if (c != '\n' && c != '\r' && c != ' ') {
      *w++ = c;
      separated = false;
      continue;
    }
    if (!separated) *w++ = ' ';
    separated = true;
  }
  return 1;
}

char* Tagsieve::pMakeTitleCopy() const { return title_.pMakeCopy(); }

void Tagsieve::GetUrlLists(UrlList** images, UrlList** links) {
  if (!scanned_) InitializeHtmlFile();
  *images = new UrlList(nFindLengthOfImageUrls());
  *links = new UrlList(nFindLengthOfLinkUrls());
  FillImageUrls(**images);
  FillLinkUrls(**links);
  if (!(*images)->bIsEmpty()) (*images)->pMoveFirst();
  if (!(*links)->bIsEmpty()) (*links)->pMoveFirst();
}

const char* Tagsieve::bGetNextImageTag(const char* pos, tag_img& img) const {
  const char* const limit = Limit();
  const char* search = InPage(pos);
  if (search == nullptr) return nullptr;
  TagFinder finder(limit);
  while (search < limit) {
    FoundTag tag;
    int number;
    if (!finder.Next(search, &tag, &number)) return nullptr;
    if (number == tagsieve::kTagImg) {
      img.Clear();
      ImageSink sink(&img);
      const char* stop = tagsieve::ReadAttributes(tag.name.m_pEnd + 1, limit, &sink);
      if (stop == nullptr) return nullptr;
      img.tag.Set(tag.lt, stop - 1, 0);
      return stop;
    }
    const char* gt = tagsieve::SkipToTagEnd(search, limit);
    if (gt == nullptr) return nullptr;
    search = gt + 1;
  }
  return nullptr;
}

namespace {

// Calls f with every img tag of the page, in page order.
void ForEachImage(const Tagsieve& parser, const std::function<void(const tag_img&)>& f) {
  const char* pos = parser.GetPage().m_pStart;
  tag_img img;
  while ((pos = parser.bGetNextImageTag(pos, img)) != nullptr) f(img);
}

}  // namespace

int Tagsieve::bIsImageInPage(const url& image) const {
  int found = 0;
  ForEachImage(*this, [&](const tag_img& img) {
    if (!img.src.IsEmpty() && img.src == image.GetText()) found = 1;
  });
  return found;
}

text Tagsieve::tFindNextTagName(const char* pos) const {
  FoundTag tag;
  if (!tagsieve::FindNextTag(InPage(pos), Limit(), &tag)) return text();
  return tag.name;
}

int Tagsieve::nIdentifyTagType(const text& name) const { return tagsieve::IdentifyTagType(name); }

int Tagsieve::nIdentifyTagName(const text& name) const { return tagsieve::IdentifyTagName(name); }

int Tagsieve::bFindNextTagType(const char* pos, int a, int b) const {
  const char* const limit = Limit();
  const char* search = InPage(pos);
  FoundTag tag;
  while (tagsieve::FindNextTag(search, limit, &tag)) {
    const int n = nIdentifyTagType(tag.name);
    if (n == a) return 1;
    if (n == b) return 0;
    search = tag.name.m_pEnd + 1;
  }
  return a == tagsieve::kNoFurtherTag ? 1 : 0;
}

size_t Tagsieve::nFindLengthOfImageUrls() const {
  size_t total = 0;
  // One byte for every img tag, with a src or not: a page with images has
  // an image list with a buffer.
  ForEachImage(*this,
               [&](const tag_img& img) { total += static_cast<size_t>(img.src.GetLength()) + 1; });
  return total;
}

size_t Tagsieve::nFindLengthOfLinkUrls() const {
  size_t total = 0;
  for (const tag_a& a : anchors_) total += static_cast<size_t>(a.href.GetLength()) + 1;
  return total;
}

void Tagsieve::FillImageUrls(UrlList& list) const {
  ForEachImage(*this, [&](const tag_img& img) { list.bAddUrl(img.src); });
}

void Tagsieve::FillLinkUrls(UrlList& list) const {
  for (const tag_a& a : anchors_) list.bAddUrl(a.href);
}
