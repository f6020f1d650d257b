#include "foundry/AString.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

TEST(AStringTest, CapacityFollowsThePolicy) {
  struct Case {
    unsigned length, capacity;
  } cases[] = {{0, 0}, {1, 16}, {15, 16}, {16, 32}, {31, 32}, {32, 64}, {100, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    AString s(std::string(c.length, 'x').c_str());
    EXPECT_EQ(c.capacity, s.reserve());
    EXPECT_EQ(c.length == 0, s.is_null());
  }
  // Appending reallocates only when the text no longer fits.
  AString s("123456789012345");
  s += 'x';
  EXPECT_EQ(32u, s.reserve());
  EXPECT_EQ(16u, s.freeboard());
}

TEST(AStringTest, PolicySettersClampAndReturnThePrevious) {
  EXPECT_EQ(16u, AString::initial_capacity(100));
  EXPECT_EQ(64u, AString::get_initial_capacity());
  EXPECT_EQ(32u, AString::resize_increment(4));
  EXPECT_EQ(16u, AString::get_resize_increment());
  EXPECT_EQ(64u, AString("abc").reserve());
  EXPECT_EQ(64u, AString::initial_capacity(1));
  EXPECT_EQ(8u, AString::get_initial_capacity());
  AString::initial_capacity(16);
  AString::resize_increment(32);
}

TEST(AStringTest, NumbersFormat) {
  struct Case {
    AString s;
    const char* want;
  } cases[] = {
      {AString(7, "%03d"), "007"},
      {AString(1.5, nullptr), "1.5000"},
      {AString(-3), "-3"},
      {AString(4000000000u), "4000000000"},
      {AString(-5L, nullptr), "-5"},
      {AString(1, std::string(2000, 'a').append("%d").c_str()), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s.c_str());
    if (c.want)
      EXPECT_STREQ(c.want, c.s);
    else
      EXPECT_EQ(1023u, c.s.length());  // cut to the scratch buffer
  }
  AString s("n=");
  s << 12 << ' ' << 2.25;
  EXPECT_STREQ("n=12 2.2500", s);
}

TEST(AStringTest, NullStringReadsEmpty) {
  AString s;
  EXPECT_STREQ("", s.c_str());
  EXPECT_STREQ("", s.c_str(5));
  EXPECT_EQ('\0', *s);
  EXPECT_EQ('\0', s[3]);
  EXPECT_FALSE(s.valid_index(0));
  EXPECT_FALSE(s.is_digit());
  s.put_at(0, 'x');
  EXPECT_TRUE(s.is_null());
  AString t("ab");
  EXPECT_TRUE(t.valid_index(2));
  EXPECT_FALSE(t.valid_element(2));
  EXPECT_EQ('\0', t[7]);
  EXPECT_STREQ("b", t(1));
  EXPECT_TRUE(AString('\0', 5).is_null());
  EXPECT_STREQ("***", AString('*', 3));
}

TEST(AStringTest, EditsKeepTheText) {
  struct Case {
    const char* name;
    AString (*edit)();
    const char* want;
    bool null;
  } cases[] = {
      {"remove tail", [] { return AString("abcdef").remove(3, 100); }, "abc", false},
      {"remove all", [] { return AString("abc").remove(0, 3); }, "", true},
      {"remove past end", [] { return AString("abc").remove(9, 1); }, "abc", false},
      {"insert", [] { return AString("abef").insert(2, "cd"); }, "abcdef", false},
      {"insert part", [] { return AString("ad").insert(1, "xbcx", 1, 2); }, "abcd", false},
      {"prepend", [] { return AString("c").prepend("ab"); }, "abc", false},
      {"prepend chars", [] { return AString("c").prepend('-', 2); }, "--c", false},
      {"replace range", [] { return AString("abXXef").replace(2, 2, "cd"); }, "abcdef", false},
      {"left", [] { return AString("abcdef").left(2); }, "ab", false},
      {"right", [] { return AString("abcdef").right(2); }, "ef", false},
      {"right long", [] { return AString("ab").right(9); }, "ab", false},
      {"mid", [] { return AString("abcdef").mid(1, 3); }, "bcd", false},
      {"mid past end", [] { return AString("abc").mid(5, 3); }, "", true},
      {"strip both", [] { return AString("**a**").strip(AString::Both, '*'); }, "a", false},
      {"strip leading", [] { return AString("**a**").strip(AString::Leading, '*'); }, "a**", false},
      {"strip trailing", [] { return AString("**a**").strip(AString::Trailing, '*'); }, "**a",
       false},
      {"strip all", [] { return AString("***").strip(AString::Both, '*'); }, "", true},
      {"pad", [] { return AString("ab").pad(4, '.'); }, "ab..", false},
      {"pad nul", [] { return AString("ab").pad(4, '\0'); }, "ab", false},
      {"justify right", [] { return AString("ab").justify(AString::Right, 5); }, "   ab", false},
      {"justify left", [] { return AString("ab").justify(AString::Left, 5); }, "ab   ", false},
      {"justify center", [] { return AString("ab").justify(AString::Center, 5); }, "  ab ", false},
      {"justify strip", [] { return AString("ab   ").justify(AString::Left, 3, AString::Strip); },
       "ab ", false},
      {"justify strip both",
       [] { return AString("  ab  ").justify(AString::Center, 4, AString::Strip); }, " ab ", false},
      {"justify clip", [] { return AString("abcdef").justify(AString::Left, 3, AString::Clip); },
       "abc", false},
      {"justify long", [] { return AString("abcdef").justify(AString::Left, 3); }, "abcdef", false},
      {"path join", [] { return AString("/a/") ^= "/b"; }, "/a/b", false},
      {"upper", [] { return AString("aB1").to_upper(); }, "AB1", false},
      {"assign part",
       [] {
         AString s;
         return s.assign("abcdef", 2, 2);
       },
       "cd", false},
      {"assign empty",
       [] {
         AString s("x");
         return s.assign("");
       },
       "", true},
      {"self insert",
       [] {
         AString s("ab");
         return s.insert(1, s);
       },
       "aabb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AString s = c.edit();
    EXPECT_STREQ(c.want, s);
    EXPECT_EQ(c.null, s.is_null());
    if (!s.is_null()) {
      EXPECT_GT(s.reserve(), s.length());
      EXPECT_EQ('\0', s.c_str()[s.length()]);
    }
  }
}

TEST(AStringTest, ReplaceAllSearchesOnAfterTheInsertedText) {
  AString s("aaa");
  EXPECT_EQ(3u, s.replace("a", "aa"));
  EXPECT_STREQ("aaaaaa", s);
  AString t("x.y.z");
  EXPECT_EQ(1u, t.replace(".", "--", 1));
  EXPECT_STREQ("x--y.z", t);
  EXPECT_EQ(0u, t.replace("", "q"));
}

TEST(AStringTest, Searching) {
  AString s("abcabc");
  const unsigned npos = AString::npos;
  struct Case {
    const char* name;
    unsigned got, want;
  } cases[] = {
      {"find char", s.find('c'), 2},
      {"find char from", s.find('a', 1), 3},
      {"find nul", s.find('\0'), npos},
      {"find text", s.find("ca"), 2},
      {"find empty", s.find(""), npos},
      {"find from end", s.find("a", 6), npos},
      {"rfind char", s.rfind('a'), 3},
      {"rfind char before", s.rfind('a', 2), 0},
      {"rfind text", s.rfind("bc", 3), 1},
      {"first of", s.find_first_of("xc"), 2},
      {"first not of", s.find_first_not_of("ab"), 2},
      {"last of", s.find_last_of("a"), 3},
      {"last of before", s.find_last_of("a", 3), 0},
      {"last not of", s.find_last_not_of("c"), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.want, c.got);
  }
  EXPECT_EQ(0, s.compare("abcabc"));
  EXPECT_EQ(1, s.compare(nullptr));
  EXPECT_EQ(-1, AString("a").compare("\xe9"));  // unsigned bytes
  EXPECT_EQ(0, s.compare("cab", 2, 3));
  EXPECT_TRUE(s.contains("bca"));
}

TEST(AStringTest, HashAndCrcMatchWorkedValues) {
  struct Case {
    const char* text;
    uint32_t hash;
    uint16_t crc;
  } cases[] = {
      {"abc", 0x123, 0x9DD6},
      {"123456789", 0, 0x31C3},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AString s(c.text);
    if (c.hash) {
      EXPECT_EQ(c.hash, s.Hash());
    }
    EXPECT_EQ(c.crc, s.crc16());
  }
  // The rotation carries the top bit round.
  AString high(
      "\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80"
      "\x80\x80\x80\x80\x80\x80\x80\x80");
  uint32_t h = 0;
  for (int i = 0; i < 28; ++i) h = ((h << 1) | (h >> 31)) ^ 0x80;
  EXPECT_EQ(h, high.Hash());
}

TEST(AStringTest, ClassificationNeedsABuffer) {
  EXPECT_TRUE(AString("ABC").is_upper());
  EXPECT_FALSE(AString("AbC").is_upper());
  EXPECT_TRUE(AString("123").is_digit());
  EXPECT_FALSE(AString().is_alpha());
}

TEST(AStringTest, StreamReaders) {
  std::istringstream in("first line\nsecond\n  tok1   tok2");
  AString s;
  s.read_line(in);
  EXPECT_STREQ("first line", s);
  s.read_line(in);
  EXPECT_STREQ("second", s);
  s.read_token(in);
  EXPECT_STREQ("tok1", s);
  s.read_token(in);
  EXPECT_STREQ("tok2", s);
  s.read_line(in);
  EXPECT_TRUE(s.is_null());
}

TEST(AStringTest, TokenizerContinuesWithANullText) {
  EXPECT_STREQ("a", AString::strtok(",,a,b;c", ",;"));
  EXPECT_STREQ("b", AString::strtok(nullptr, ",;"));
  EXPECT_STREQ("c", AString::strtok(nullptr, ",;"));
  EXPECT_TRUE(AString::strtok(nullptr, ",;").is_null());
}

TEST(AStringTest, FormattingAndCopying) {
  AString f("%s-%d");
  EXPECT_EQ(4u, f.sprintf("ab", 7));
  EXPECT_STREQ("ab-7", f);
  EXPECT_STREQ("x=3", sprintf("x=%d", 3));
  char out[4];
  EXPECT_EQ(3u, AString("abcdef").copy(out, 3, 2));
  EXPECT_STREQ("cde", out);
  EXPECT_EQ(0u, AString("ab").copy(out, 3, 5));
  EXPECT_STREQ("", out);
  EXPECT_EQ(42, AString("42x").atoi());
  CString c = AString("to mfc");
  EXPECT_EQ(CString("to mfc"), c);
}

TEST(AStringTest, OemConversionRoundTripsAndBlanksTheUnmappable) {
  AString s("a\xe9\x80");  // e acute maps, the euro sign has no OEM form
  s.ansi_to_oem();
  EXPECT_EQ('a', s[0]);
  EXPECT_EQ('\x82', s[1]);
  EXPECT_EQ(' ', s[2]);
  s.oem_to_ansi();
  EXPECT_STREQ("a\xe9 ", s);
}

}  // namespace
