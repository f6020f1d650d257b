// Tests of text, alt_text and the OutputText sink.
#include "tagsieve/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "tagsieve/OutputText.h"

namespace {

// A text over the first n characters of a heap block exactly n long, so
// that the sanitizer catches any read past the range.
struct Exact {
  explicit Exact(const std::string& s) : block(new char[s.size() + 1]) {
    s.copy(block.get(), s.size());
    t = s.empty() ? text() : text(block.get(), block.get() + s.size() - 1, 0);
  }
  std::unique_ptr<char[]> block;
  text t;
};

TEST(text, EmptyAndZeroLengthRanges) {
  const text empty;
  EXPECT_TRUE(empty.IsEmpty());
  EXPECT_EQ(empty.GetLength(), 0);
  EXPECT_EQ(empty.pMakeCopy(), nullptr);
  EXPECT_EQ(empty.ConvertToInt(), 0);
  EXPECT_EQ(empty.ConvertToAlign(), ALIGN_UNKNOWN);

  const text zero("");
  EXPECT_FALSE(zero.IsEmpty());
  EXPECT_EQ(zero.GetLength(), 0);
  EXPECT_EQ(zero.bIsNullTerminated(), 1);
  char* copy = zero.pMakeCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "");
  ::operator delete(copy);

  // An empty text compares as zero characters, never through its null
  // pointers.
  EXPECT_EQ(empty.strncmp(text("")), 0);
  EXPECT_EQ(empty.strncmp(text("a")), 1);
  EXPECT_TRUE(empty == "");
  EXPECT_FALSE(empty == 'a');
}

TEST(text, Compare) {
  static const struct {
    const char* a;
    const char* b;
    int sign;
  } kCases[] = {
      {"abc", "abc", 0},  {"abc", "abcd", 1}, {"abcd", "abc", -1}, {"abd", "abc", 1},
      {"abc", "abd", -1}, {"", "", 0},        {"", "x", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    const int r = text(c.a).strncmp(text(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_EQ(text(c.a) == text(c.b), c.sign == 0);
  }
  EXPECT_TRUE(text("x") == 'x');
  EXPECT_FALSE(text("xx") == 'x');
  EXPECT_FALSE(text("y") == 'x');
}

TEST(text, RangeQueries) {
  const char* s = "Hello, big world9x";
  const text all(s);
  const text inner(s + 7, s + 9, 0);
  EXPECT_TRUE(all.Surrounds(inner));
  EXPECT_FALSE(inner.Surrounds(all));
  EXPECT_EQ(all.nNumWords(), 4);
  EXPECT_FALSE(all.IsAlphabetic());
  EXPECT_TRUE(inner.IsAlphabetic());
  EXPECT_TRUE(text().IsAlphabetic());
  EXPECT_FALSE(text::IsAlphabetic('\xe9'));
}

TEST(text, ConvertToAlignMatchesWholeNameIgnoringCase) {
  static const struct {
    const char* in;
    align out;
  } kCases[] = {
      {"CENTER", ALIGN_CENTER}, {"centre", ALIGN_UNKNOWN}, {"Top", ALIGN_TOP},
      {"middle", ALIGN_MIDDLE}, {"bottom", ALIGN_BOTTOM},  {"LEFT", ALIGN_LEFT},
      {"right", ALIGN_RIGHT},   {"rightx", ALIGN_UNKNOWN}, {"lef", ALIGN_UNKNOWN},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Exact(c.in).t.ConvertToAlign(), c.out);
  }
  EXPECT_STREQ(AlignName(ALIGN_UNKNOWN), "ALIGN_UNKNOWN");
}

TEST(text, ConvertToIntStopsAtRangeEnd) {
  static const struct {
    const char* in;
    int out;
  } kCases[] = {
      {"12px", 12},
      {"  -7", -7},
      {"+3", 3},
      {"x1", 0},
      {"", 0},
      {"99999999999", INT_MAX},
      {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Exact(c.in).t.ConvertToInt(), c.out);
  }
  // The digits after the range belong to someone else.
  const char* s = "12345";
  EXPECT_EQ(text(s, s + 1, 0).ConvertToInt(), 12);
}

TEST(text, PrintIntoBoundedSink) {
  char buf[8];
  OutputText sink(buf, buf + sizeof(buf) - 1);
  const char* s = "abc";
  text t(s);
  EXPECT_EQ(t.print(sink, 0), 3);
  EXPECT_EQ(t.println(sink), 7);
  EXPECT_STREQ(buf, "abcabc\n");
  // Full: characters are dropped, a line end replaces the last one.
  EXPECT_EQ(sink.AddChar('z'), 0);
  EXPECT_EQ(t.println(sink), 7);
  EXPECT_STREQ(buf, "abcabc\n");
  EXPECT_EQ(buf[7], '\0');

  // An empty text prints only a line end; a zero-length one nothing.
  char small[4];
  OutputText sink2(small, small + 3);
  EXPECT_EQ(text().print(sink2, 0), 1);
  EXPECT_EQ(text("").print(sink2, 1), 0);
  EXPECT_STREQ(small, "\n");

  // A one-byte buffer takes nothing, not even a line end.
  char one[1] = {'q'};
  OutputText sink3(one, one);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(t.println(sink3), 0);
  EXPECT_EQ(one[0], '\0');
}

TEST(alt_text, PrintTrimsBracketsAndLineEnds) {
  static const struct {
    const char* in;
    const char* out;
  } kCases[] = {
      {"[Logo]\n", "Logo"}, {"[[a]b]]\r\n", "a]b"}, {"plain", "plain"}, {"[]", ""}, {"x[y]", "x[y"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.in);
    char buf[32];
    OutputText sink(buf, buf + sizeof(buf) - 1);
    alt_text alt{text(c.in)};
    text& as_text = alt;  // through the virtual slot
    EXPECT_EQ(as_text.println(sink), static_cast<int>(std::string(c.out).size()));
    EXPECT_STREQ(buf, c.out);
  }
}

}  // namespace
