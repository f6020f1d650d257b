#include "applib/char_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/word_enum.h"
#include "platform/text_case.h"

namespace {

// Restores the process's table set after a test that switches it.
class CharTablesTest : public ::testing::Test {
 protected:
  void TearDown() override { __ctype8_language(kCodePageWindows1252); }
};

int CountBits(int v) { return __builtin_popcount(static_cast<unsigned>(v)); }

TEST_F(CharTablesTest, ClassesOfWorkedExamples) {
  struct Case {
    int set;
    int c;
    int cls;
  } cases[] = {
      {3, 0x20, 0x88},          {3, 0xA0, kCtypeControl}, {3, '0', 0x24},
      {3, 'A', 0x22},           {3, 'G', 0x02},           {3, 'f', 0x21},
      {3, 'z', 0x01},           {3, '~', 0x40},           {3, '\t', 0x18},
      {3, 0x7F, 0x10},          {3, 255, kCtypeLower},    {0, 255, kCtypeLower},
      {3, 0x8E, kCtypeControl}, {3, 0x9E, kCtypeControl}, {3, 0xAA, kCtypePunct},
      {3, 0xB5, kCtypePunct},   {0, 0xBA, kCtypePunct},   {1, 0xDF, kCtypeUpper},
      {2, 0xDF, kCtypeLower},   {1, 0xFF, kCtypePunct},   {2, 0x8E, kCtypeUpper},
      {2, 0x83, kCtypeControl}, {1, 0xA1, kCtypeUpper},   {0, 0x80, kCtypeControl},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.set << " byte " << std::hex << c.c);
    ASSERT_EQ(1, __ctype8_language(c.set));
    EXPECT_EQ(c.cls, __ctype8(c.c));
  }
}

TEST_F(CharTablesTest, SignedCharsReadLikeTheirBytes) {
  for (int set = 0; set < 4; ++set) {
    SCOPED_TRACE(set);
    __ctype8_language(set);
    EXPECT_EQ(0, __ctype8(-1));
    EXPECT_EQ(__ctype8_tolower(255), __ctype8_tolower(-1));
    EXPECT_EQ(__ctype8_toupper(255), __ctype8_toupper(-1));
    for (int b = 128; b < 255; ++b) {
      const int c = static_cast<signed char>(b);
      ASSERT_EQ(__ctype8(b), __ctype8(c)) << b;
      ASSERT_EQ(__ctype8_tolower(b), __ctype8_tolower(c)) << b;
      ASSERT_EQ(__ctype8_toupper(b), __ctype8_toupper(c)) << b;
    }
  }
}

TEST_F(CharTablesTest, IndexesOutsideTheTablesAreRefused) {
  for (int c : {-129, -1000, 256, 1 << 20, INT32_MIN, INT32_MAX}) {
    SCOPED_TRACE(c);
    EXPECT_EQ(0, __ctype8(c));
    EXPECT_EQ(0, __ctype8_tolower(c));
    EXPECT_EQ(0, __ctype8_toupper(c));
  }
}

// Every high byte has exactly one class bit, case partners are letters of
// the opposite case, and only letters fold.
TEST_F(CharTablesTest, TablesAreConsistentInEverySet) {
  for (int set = 0; set < 4; ++set) {
    SCOPED_TRACE(set);
    __ctype8_language(set);
    for (int b = 128; b < 256; ++b) {
      SCOPED_TRACE(b);
      const int cls = __ctype8(b);
      EXPECT_EQ(1, CountBits(cls));
      const int lower = __ctype8_tolower(b);
      if (lower != b && !(set == 1 && b == 0x8C)) {
        EXPECT_EQ(kCtypeUpper, cls);
        EXPECT_EQ(kCtypeLower, __ctype8(lower));
        EXPECT_EQ(b, __ctype8_toupper(lower));
      }
      char in[2] = {static_cast<char>(b), 0};
      char out[4];
      if (__ctype8_to_ascii(in, out, sizeof out) == 1) {
        EXPECT_NE(0, cls & kCtypeWord);
        EXPECT_TRUE(std::strlen(out) == 1 || std::strlen(out) == 2);
        for (const char* p = out; *p; ++p) EXPECT_TRUE(std::isalpha(*p));
      }
    }
  }
}

TEST_F(CharTablesTest, CaseMappings) {
  struct Case {
    int set;
    int c;
    int lower;
    int upper;
  } cases[] = {
      {3, 'a', 'a', 'A'},    {3, 'Q', 'q', 'Q'},    {3, '1', '1', '1'},    {3, 0xC9, 0xE9, 0xC9},
      {3, 0xE9, 0xE9, 0xC9}, {3, 0xDF, 0xDF, 0xDF}, {3, 0xFF, 0xFF, 0x9F}, {3, 0x9F, 0xFF, 0x9F},
      {3, 0x8A, 0x9A, 0x8A}, {0, 0xFF, 0xFF, 0xFF}, {0, 0xD7, 0xD7, 0xD7}, {1, 0x8C, 0x9C, 0x8C},
      {1, 0x9C, 0x9C, 0x9C}, {1, 0xA1, 0xB1, 0xA1}, {2, 0xA5, 0xB9, 0xA5}, {2, 0xBE, 0xBE, 0xBC},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "set " << c.set << " byte " << std::hex << c.c);
    __ctype8_language(c.set);
    EXPECT_EQ(c.lower, __ctype8_tolower(c.c));
    EXPECT_EQ(c.upper, __ctype8_toupper(c.c));
  }
}

// The platform layer lowers the system's text by the Windows-1252 set's
// rule, where the tables cannot be reached.
TEST_F(CharTablesTest, ThePlatformsCodePageRuleIsTheWindows1252Set) {
  __ctype8_language(kCodePageWindows1252);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(__ctype8_tolower(b),
              static_cast<unsigned char>(lumora::Cp1252Lower(static_cast<char>(b))));
  }
}

// The indexer cuts and folds words with the common library's tables
// (word_enum.h); queries are cut and folded with these. A byte on which
// they differ makes a word that no query finds.
TEST_F(CharTablesTest, TheIndexersWordTablesAreTheQuerys) {
  __ctype8_language(kCodePageWindows1252);
  const CTYPE8_VECTORS indexer = Cp1252Tables();
  const WORDENUM_VECTORS words = EnglishWordProcs();
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    EXPECT_EQ(indexer.charClass[b], __ctype8(b));
    EXPECT_EQ(indexer.toLower[b], __ctype8_tolower(b));
    EXPECT_EQ(indexer.toUpper[b], __ctype8_toupper(b));
    const unsigned char byte = static_cast<unsigned char>(b);
    const unsigned char* start = nullptr;
    int length = 0;
    const bool indexer_word = words.NextWord(&byte, 1, &start, &length) == 0 && start == &byte;
    EXPECT_EQ(indexer_word, lumora::IsWordChar(static_cast<char>(b)));
    if (b == 0) continue;
    const char text[] = {'x', static_cast<char>(b), 0};
    unsigned char indexer_fold[8] = {};
    char query_fold[8] = {};
    EXPECT_EQ(indexer.stringToAscii(text, indexer_fold, sizeof indexer_fold),
              __ctype8_to_ascii(text, query_fold, sizeof query_fold));
    EXPECT_STREQ(reinterpret_cast<const char*>(indexer_fold), query_fold);
  }
}

TEST_F(CharTablesTest, FoldsToAscii) {
  struct Case {
    int set;
    const char* in;
    const char* out;
    int result;
  } cases[] = {
      {3,
       "Stra\xDF"
       "e",
       "Strasse", 1},
      {3, "abc", "abc", 0},
      {3, "", "", 0},
      {3, "caf\xE9 \xC7", "cafe C", 1},
      {3, "\xC6\xE6\xDE\xFE\xD8\xFF", "AEaeTHthOy", 1},
      {3, "\x8C\x9C\x8A\x9A\x9F", "OEoeSsY", 1},
      {3, "\xA9\xB5\xD7\x8E", "\xA9\xB5\xD7\x8E", 0},
      {0, "\x8C", "\x8C", 0},
      {1, "\xA3\xB3\xD0\xF0\xAE\xBE", "LlDdZ\xBE", 1},
      {2, "\x8A\x9E\xBC\xBE", "SzLl", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out);
    __ctype8_language(c.set);
    char out[64];
    EXPECT_EQ(c.result, __ctype8_to_ascii(c.in, out, sizeof out));
    EXPECT_STREQ(c.out, out);
  }
}

TEST_F(CharTablesTest, FoldingNeverWritesPastSize) {
  struct Case {
    const char* in;
    unsigned size;
    int result;
  } cases[] = {
      {"abc", 4, 0},  {"abcd", 4, -1}, {"ab\xDF", 5, 1}, {"ab\xDF", 4, -1},
      {"\xE9", 2, 1}, {"\xE9", 1, -1}, {"", 1, 0},       {"a", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.in << " size " << c.size);
    char out[16];
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(c.result, __ctype8_to_ascii(c.in, out, c.size));
    for (unsigned i = c.size; i < sizeof out; ++i) ASSERT_EQ('#', out[i]) << i;
  }
  char out[4];
  EXPECT_EQ(-1, __ctype8_to_ascii(nullptr, out, 4));
  EXPECT_EQ(-1, __ctype8_to_ascii("a", nullptr, 4));
}

TEST_F(CharTablesTest, LanguageSelectsOnlyKnownSets) {
  EXPECT_EQ(0, __ctype8_language(4));
  EXPECT_EQ(0, __ctype8_language(-1));
  EXPECT_EQ(kCtypeLower, __ctype8(0x9A));  // still Windows-1252
  EXPECT_EQ(1, __ctype8_language(0));
  EXPECT_EQ(kCtypeControl, __ctype8(0x9A));
}

}  // namespace
