// Tests of the tag scanner: tag names and numbers, skipping to a tag's end
// and reading attributes. Every fixture lies in a heap block exactly as long
// as the page, so the sanitizer catches a read past its end.
#include "tagsieve/tag_scan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tagsieve {
namespace {

struct Page {
  explicit Page(const std::string& s) : block(new char[s.size() ? s.size() : 1]), size(s.size()) {
    s.copy(block.get(), s.size());
  }
  const char* begin() const { return block.get(); }
  const char* limit() const { return block.get() + size; }
  std::unique_ptr<char[]> block;
  size_t size;
};

std::string Str(const text& t) {
  return t.IsEmpty() ? "<empty>" : std::string(t.m_pStart, t.GetLength());
}

TEST(tag_scan, NextTagNameAndNumber) {
  static const struct {
    const char* page;
    const char* name;
    int number;
  } kCases[] = {
      {"x <a href=u>", "a", kTagA},
      {"<IMG src=a>", "IMG", kTagImg},
      {"< /TiTlE>", "/TiTlE", kTagTitle + kEndTag},
      {"<!-- note -->", "!--", kTagComment},
      {"<!--note-->", "!--note--", kTagUnknown},
      {"<br/>", "br/", kTagUnknown},
      {"<br>", "br", kTagBr},
      {"</html>", "/html", kTagHtml + kEndTag},
      {"<a\nhref=x>", "a\nhref=x", kTagUnknown},
      {"<b>", "b", kTagUnknown},
      {"</b>", "/b", kTagUnknown + kEndTag},
      {"<>", "", kTagUnknown},
      {"</>", "/", kTagUnknown + kEndTag},
      {"<a", "<empty>", kNoFurtherTag},
      {"<   ", "<empty>", kNoFurtherTag},
      {"no tag", "<empty>", kNoFurtherTag},
      {"", "<empty>", kNoFurtherTag},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const Page p(c.page);
    FoundTag tag;
    const bool found = FindNextTag(p.begin(), p.limit(), &tag);
    EXPECT_EQ(found, c.number != kNoFurtherTag);
    if (!found) tag.name.Clear();
    EXPECT_EQ(Str(tag.name), c.name);
    EXPECT_EQ(IdentifyTagType(tag.name), c.number);
  }
  EXPECT_EQ(IdentifyTagName(text("/a")), kTagUnknown);
  EXPECT_EQ(IdentifyTagName(text("TABLE")), kTagTable);
  EXPECT_EQ(IdentifyTagName(text("tables")), kTagUnknown);
}

TEST(tag_scan, SkipToTagEndPassesOverQuotedStretches) {
  static const struct {
    const char* page;
    int gt;  // offset of the ">" found, -1 for none
  } kCases[] = {
      {"<a>", 2},
      {"<a title=\"x>y\">", 14},
      {"<a title=\"x>y>", -1},
      {"text \" <b>\" more>", 16},
      {"<a b=\"\"\">\">", 10},
      {"<a", -1},
      {"", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const Page p(c.page);
    const char* gt = SkipToTagEnd(p.begin(), p.limit());
    EXPECT_EQ(gt ? gt - p.begin() : -1, c.gt);
  }
}

// Records every name and value it is given.
class Recorder : public AttributeSink {
 public:
  explicit Recorder(bool values) : values_(values) {}
  bool WantsValue(const text&) override { return values_; }
  void Value(const text& name, const text& value) override {
    seen += Str(name) + "=" + Str(value) + ";";
  }
  void Bare(const text& name) override { seen += Str(name) + ";"; }
  std::string seen;

 private:
  bool values_;
};

TEST(tag_scan, ReadAttributesStopsAtTheClosingBracket) {
  static const struct {
    const char* page;
    bool values;
    const char* seen;
    int stop;  // offset where reading stopped, -1 when it failed
  } kCases[] = {
      {"<a href=\"u\" name=n>t", true, "href=u;name=n;", 18},
      {"<a HREF = u >t", true, "HREF=u;", 12},
      {"<a href=u>t", true, "href=u;", 9},
      // A ">" ends a quoted value and the attributes with it.
      {"<a href=\"u>t\" name=x>", true, "href=u;", 10},
      // An empty value is no value and never steps past the ">".
      {"<a href=>t name=x>", true, "", 8},
      {"<a href=\"\">t name=x>", true, "", 10},
      {"<a href=\"\" name=n>", true, "name=n;", 17},
      {"<a href= >t name=x>", true, "", 9},
      {"<a x=<b>", true, "", 7},
      {"<a name href=x>", true, "name=href=x;", 14},
      {"<td nowrap colspan=2>", false, "nowrap;colspan;=;2;", 20},
      {"<a>", true, "", 2},
      // Running past the page end fails the whole tag.
      {"<a href=\"u", true, "", -1},
      {"<a href=u", true, "", -1},
      {"<a href", true, "", -1},
      {"<a href=", true, "", -1},
      {"<a ", true, "", -1},
      {"<a", true, "", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.page);
    const Page p(c.page);
    Recorder rec(c.values);
    const char* stop = ReadAttributes(p.begin() + 1, p.limit(), &rec);
    EXPECT_EQ(stop ? stop - p.begin() : -1, c.stop);
    if (stop != nullptr) {
      EXPECT_EQ(rec.seen, c.seen);
      EXPECT_EQ(*stop, '>');
    }
  }
}

}  // namespace
}  // namespace tagsieve
