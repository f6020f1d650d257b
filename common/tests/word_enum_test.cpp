#include "common/word_enum.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "platform/testing/test_root.h"

namespace {

const unsigned char* U(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

TEST(WordEnum, NextWord) {
  struct Case {
    const char* text;
    int result;
    const char* word;  // null: outputs untouched
  };
  static const Case kCases[] = {
      {"ab cd", 1, "ab"},
      {"cd", 0, "cd"},
      {"  ", 0, nullptr},
      {"", 0, nullptr},
      {"  x1y,", 1, "x1y"},
      {"re-use", 1, "re"},
      {"caf\xE9 au", 1, "caf\xE9"},
      {"\x8Aur\x9Fpe!", 1, "\x8Aur\x9Fpe"},
      {"\xD7"
       "a",
       0, "a"},  // the multiplication sign separates
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const unsigned char* start = U("untouched");
    int length = -1;
    EXPECT_EQ(NextWordENU(U(c.text), static_cast<int>(std::strlen(c.text)), &start, &length),
              c.result);
    if (c.word == nullptr) {
      EXPECT_EQ(length, -1);
    } else {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(start), length), c.word);
    }
  }
  const unsigned char* first = nullptr;
  EXPECT_EQ(RemoveWhiteSpaceENU(U(" ,\tq"), 4, &first), 1);
  EXPECT_EQ(*first, 'q');
  EXPECT_EQ(RemoveWhiteSpaceENU(U(" ,\t"), 3, &first), 0);
  EXPECT_EQ(SpaceCharENU(), ' ');
}

TEST(WordEnum, IsAttrChar) {
  struct Case {
    int c;
    int result;
  };
  static const Case kCases[] = {
      {' ', 1},
      {'-', 1},
      {'~', 1},
      {'a', 1},
      {'\t', 0},
      {0x7F, 0},
      {0xE9, 1},
      {0xA9, 0},
      {-23, 1} /* 0xE9 as a signed char */,
      {0x141, 1} /* low byte 'A' */,
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(IsAttrCharENU(c.c), c.result);
  }
}

TEST(WordEnum, StringToAscii) {
  struct Case {
    const char* text;
    uint32_t size;
    int result;
    const char* out;
  };
  static const Case kCases[] = {
      {"Stra\xDF"
       "e",
       16, 1, "Strasse"},
      {"abc", 16, 0, "abc"},
      {"abc", 4, -1, nullptr},
      {"abc", 5, 0, "abc"},
      {"\xC6"
       "on \xDE"
       "orn \x8C"
       "uvre \xFF",
       32, 1, "AEon THorn OEuvre y"},
      {"\xE6", 3, -1, nullptr},  // a two-letter fold needs three bytes
      {"\xE6", 4, 1, "ae"},
      {"", 2, 0, ""},
      {"", 1, -1, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    unsigned char out[64];
    std::memset(out, 0x7E, sizeof(out));
    EXPECT_EQ(cp1252_string_to_ascii(c.text, out, c.size), c.result);
    if (c.out != nullptr) {
      EXPECT_STREQ(reinterpret_cast<char*>(out), c.out);
    }
    EXPECT_EQ(out[c.size], 0x7E);  // nothing written past size
  }
}

TEST(WordEnum, Cp1252Tables) {
  const CTYPE8_VECTORS t = Cp1252Tables();
  struct Case {
    int c;
    unsigned char cls, upper, lower;
  };
  static const Case kCases[] = {
      {'A', 0x22, 'A', 'a'},    {'g', 0x01, 'G', 'g'},    {'5', 0x24, '5', '5'},
      {' ', 0x88, ' ', ' '},    {'\n', 0x18, '\n', '\n'}, {0x00, 0x10, 0, 0},
      {'!', 0x40, '!', '!'},    {0x8A, 0x02, 0x8A, 0x9A}, {0x9F, 0x02, 0x9F, 0xFF},
      {0xFF, 0x01, 0x9F, 0xFF}, {0xDF, 0x01, 0xDF, 0xDF}, {0xD7, 0x40, 0xD7, 0xD7},
      {0xC9, 0x02, 0xC9, 0xE9}, {0xA0, 0x10, 0xA0, 0xA0}, {0x81, 0x10, 0x81, 0x81},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(t.charClass[c.c], c.cls);
    EXPECT_EQ(t.toUpper[c.c], c.upper);
    EXPECT_EQ(t.toLower[c.c], c.lower);
    if (c.c >= 0x80 && c.c != 0xFF) {  // the signed index reaches the same entry
      EXPECT_EQ(t.charClass[c.c - 256], c.cls);
      EXPECT_EQ(t.toUpper[c.c - 256], c.upper);
    }
  }
  EXPECT_EQ(t.charClass[-1], 0);
  EXPECT_EQ(t.toLower[-1], 0xFF);
}

TEST(WordEnum, LanguageCodeDecidesHelpPathAndDefaults) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  SetRegValue(kProductRoot, "Language", CString("en"));
  SetRegValue(kProductRoot, "AppPath", CString("/opt/lumora"));
  EXPECT_STREQ(GetLanguage(), "en");
  // "en" is not "EN": it names its own help file and tries TIV_CMNen.so,
  // whose absence leaves the English defaults.
  EXPECT_STREQ(GetHelpFilePath(), "/opt/lumora/TIV_BRINDOen.hlp");
  WORDENUM_VECTORS words{};
  ASSERT_EQ(GetWordEnumPointers(&words), 1);
  EXPECT_EQ(words.NextWord, &NextWordENU);
  CTYPE8_VECTORS ctype{};
  ASSERT_EQ(GetCtype8Pointers(&ctype), 1);
  EXPECT_EQ(ctype.stringToAscii, &cp1252_string_to_ascii);
}

TEST(WordEnum, LanguageLibraryReplacesTheProcedures) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
  SetRegValue(kProductRoot, "Language", CString("xx"));  // TIV_CMNxx.so
  WORDENUM_VECTORS words{};
  ASSERT_EQ(GetWordEnumPointers(&words), 1);
  EXPECT_EQ(words.SpaceChar(), '_');
  EXPECT_EQ(SpaceCharENU(), ' ');
}

int IncompleteSet(LANG_POINTERS* out) {
  out->ctype = Cp1252Tables();
  out->words = EnglishWordProcs();
  out->words.IsAttrChar = nullptr;
  return 1;
}
int RefusedSet(LANG_POINTERS*) { return 0; }

TEST(WordEnum, IncompleteLanguageSetIsReported) {
  SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
  tiv_cmn::CommonLibrary& lib = tiv_cmn::CommonLibrary::Get();
  EXPECT_STREQ(GetHelpFilePath(), "/TIV_BRINDO.hlp");  // no AppPath, no language
  EXPECT_FALSE(lib.InstallLanguagePointers(RefusedSet));
  WORDENUM_VECTORS words{};
  EXPECT_EQ(GetWordEnumPointers(&words), 1);
  ASSERT_TRUE(lib.InstallLanguagePointers(IncompleteSet));
  words = WORDENUM_VECTORS{};
  EXPECT_EQ(GetWordEnumPointers(&words), 0);
  EXPECT_EQ(words.SpaceChar, nullptr);  // nothing copied
  CTYPE8_VECTORS ctype{};
  EXPECT_EQ(GetCtype8Pointers(&ctype), 1);
}

TEST(WordEnum, SystemErrorString) {
  CString text("old");
  EXPECT_EQ(GetSystemErrorString(ERROR_ACCESS_DENIED, &text), 0);
  EXPECT_EQ(text, "Access is denied.\r\n");
  EXPECT_NE(GetSystemErrorString(123456, &text), 0);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
