// Tests of the key-word reader and the word-count table.

#include "hub/commands/key_words.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "hub/commands/AHtmlTokenReader.h"
#include "hub/commands/AWordCountTable.h"
#include "hub/commands/CFileSource.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string Tokens(const std::string& bytes) {
  CFileSource source;
  EXPECT_TRUE(source.Open(WriteFile("page.htm", bytes).c_str()));
  AHtmlTokenReader reader(&source);
  std::string out;
  CString token;
  for (int kind; (kind = reader.NextToken(token)) != AHtmlTokenReader::kEnd;) {
    out += (kind == AHtmlTokenReader::kTag ? "T[" : "X[") + token.str() + "]";
  }
  return out;
}

std::string Rep(char c, int n) { return std::string(n, c); }

TEST(AHtmlTokenReaderTest, SplitsTextAndTagsWithinTheTokenLimit) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string tokens;
  } cases[] = {
      {"plain", "<B>Hello</b> world", "T[B]X[Hello]T[/b]X[ worl]"},
      {"unclosed tag at the end", "a<p", "X[a]T[]"},
      {"256 without a blank is one token", Rep('a', 300) + "\n",
       "X[" + Rep('a', 256) + "]X[" + Rep('a', 44) + "]"},
      {"cut after the last blank, the rest carried", Rep('x', 200) + " " + Rep('y', 100) + "<p>\n",
       "X[" + Rep('x', 200) + "]X[ " + Rep('y', 100) + "]T[p]"},
      {"a blank in the 256th place is dropped", Rep('a', 255) + " bbb\n",
       "X[" + Rep('a', 255) + "]X[bbb]"},
      {"a long tag goes on in the next token", "<" + Rep('t', 300) + ">x\n",
       "T[" + Rep('t', 256) + "]T[" + Rep('t', 44) + "]X[x]"},
      {"a carry pending at the end is a last run", Rep('a', 200) + " " + Rep('b', 55) + "c",
       "X[" + Rep('a', 200) + "]X[ " + Rep('b', 55) + "]"},
      {"across the 4096-byte buffer", Rep('z', 4095) + "<i>\n",
       [] {
         std::string t;
         for (int i = 0; i < 15; ++i) t += "X[" + Rep('z', 256) + "]";
         return t + "X[" + Rep('z', 255) + "]T[i]";
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.tokens, Tokens(c.bytes));
  }
}

TEST(AHtmlTokenReaderTest, NoSourceOrEmptyFileEndsAtOnce) {
  AHtmlTokenReader none(nullptr);
  CString token;
  EXPECT_EQ(AHtmlTokenReader::kEnd, none.NextToken(token));
  EXPECT_EQ("", Tokens(""));
  CFileSource missing;
  EXPECT_FALSE(missing.Open((lumora::testing::TestRoot() + "/absent.htm").c_str()));
}

TEST(AWordCountTableTest, BucketsTakeBytesAsSigned) {
  struct Case {
    const char* word;
    uint32_t bucket;
  } cases[] = {
      {"abc", 138},
      {"ebd", 138},
      {"Abc", 146},
      {"information", 3572},
      {"\xe9", 23},  // -23
      // h wraps to -2^31, whose magnitude is 2^31.
      {"\x02\x01\xe0\x01\xe0\x01\xe0", 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.bucket, AWordCountTable::Bucket(c.word));
  }
}

TEST(AWordCountTableTest, CountsAndOrdersEqualCountsLaterMetFirst) {
  AWordCountTable table;
  table.Add("abc", 1);
  table.Add("ebd", 1);  // same bucket: goes to the chain's head
  table.Add("Abc", 1);
  table.Add("zzz", 1);
  table.Add("zzz", 1);
  EXPECT_EQ(2, table.Find("zzz"));
  EXPECT_EQ(1, table.Find("abc"));
  EXPECT_EQ(0, table.Find("ABC"));
  EXPECT_STREQ("ebd", table.Head(138)->word);
  std::string order;
  for (auto* e = table.SortedByCount(); e != nullptr; e = e->list) order += e->word.str() + " ";
  EXPECT_EQ("zzz Abc abc ebd ", order);
  table.Clear();
  EXPECT_EQ(nullptr, table.SortedByCount());
}

std::string Words(const std::vector<std::string>& words, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    for (const auto& w : words) text += w + " ";
  }
  return text;
}

TEST(KeyWordsTest, RanksRepeatedWordsAndFillsWithSinglesUpToHalf) {
  const std::vector<std::string> ten = {"alpha",   "bravo", "charlie", "delta", "echo",
                                        "foxtrot", "golf",  "hotel",   "india", "juliet"};
  const std::vector<std::string> singles = {"kilo", "lima", "mike", "november", "oscar", "papa"};
  struct Case {
    const char* name;
    std::string page;
    int wanted;
    int placed;
    std::set<std::string> must;     // each of these is placed
    std::set<std::string> allowed;  // nothing else is
    int size;
  } cases[] = {
      {"10 doubled, 5 wanted",
       "<p>" + Words(ten, 2) + "</p>\n",
       5,
       5,
       {},
       {ten.begin(), ten.end()},
       5},
      {"2 repeated, 6 wanted: singles fill",
       Words({"alpha", "bravo"}, 2) + Words(singles, 1) + "\n",
       6,
       6,
       {"alpha", "bravo"},
       {"alpha", "bravo", "kilo", "lima", "mike", "november", "oscar", "papa"},
       6},
      {"3 repeated, 6 wanted: stops at 3",
       Words({"alpha", "bravo", "charlie"}, 2) + Words(singles, 1) + "\n",
       6,
       3,
       {"alpha", "bravo", "charlie"},
       {"alpha", "bravo", "charlie"},
       3},
      {"short, common and digit-first words out; letters then digits in",
       "ab ab the the The 1abc 1abc abc123 abc123 <title>zzz</title>\n",
       5,
       2,
       {"abc123", "zzz"},
       {"abc123", "zzz"},
       5},
      {"accents end words",
       "fran\xe7"
       "ais fran\xe7"
       "ais na\xefve\n",
       4,
       2,
       {"fran", "ais"},
       {"fran", "ais"},
       4},
  };
  AWordCountTable common;
  common.Add("the", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStringArray out;
    EXPECT_EQ(c.placed, GetKeyWords(&common, WriteFile("page.htm", c.page).c_str(), c.wanted, out));
    std::set<std::string> got;
    for (int i = 0; i < c.placed; ++i) got.insert(out[i].str());
    EXPECT_EQ(static_cast<size_t>(c.placed), got.size());
    for (const auto& w : c.must) EXPECT_TRUE(got.count(w)) << w;
    for (const auto& w : got) EXPECT_TRUE(c.allowed.count(w)) << w;
    // Words running out leave the wanted slots; a stop cuts the array.
    EXPECT_EQ(c.size, out.GetSize());
  }
  CStringArray out;
  // A wanted number from the settings is bounded before it sizes the list.
  EXPECT_EQ(2, GetKeyWords(&common, WriteFile("w.htm", "alpha bravo\n").c_str(), 0x7fffffff, out));
  EXPECT_EQ(kMaxKeyWords, out.GetSize());
  EXPECT_EQ(-1, GetKeyWords(&common, (lumora::testing::TestRoot() + "/absent").c_str(), 5, out));
}

TEST(KeyWordsTest, CommonWordsAreLowerCasedAndLongOnesCut) {
  AWordCountTable table;
  EXPECT_FALSE(LoadCommonWords(table, (lumora::testing::TestRoot() + "/none.txt").c_str(), true));
  table.Add("stale", 1);
  const std::string path = WriteFile("common_words.txt", "The AND\n\tof  " + Rep('q', 600) + "\n");
  ASSERT_TRUE(LoadCommonWords(table, path.c_str(), true));
  EXPECT_EQ(0, table.Find("stale"));
  EXPECT_EQ(1, table.Find("the"));
  EXPECT_EQ(1, table.Find("and"));
  EXPECT_EQ(1, table.Find("of"));
  EXPECT_EQ(1, table.Find(Rep('q', kCommonWordMax).c_str()));
  EXPECT_EQ(1, table.Find(Rep('q', 600 - kCommonWordMax).c_str()));
}

TEST(KeyWordsTest, FindSimilarCountsReadZeroWhenMissing) {
  int words = -1, phrases = -1;
  ReadFindSimilarCounts(words, phrases);
  EXPECT_EQ(0, words);
  EXPECT_EQ(0, phrases);
  EXPECT_TRUE(RegKeyExists(kZentabarKey));
  SetRegValue(kZentabarKey, "FindSimWords", 5u);
  SetRegValue(kZentabarKey, "FindSimPhrases", 1u);
  ReadFindSimilarCounts(words, phrases);
  EXPECT_EQ(5, words);
  EXPECT_EQ(1, phrases);
}

CStringArray Array(const std::vector<std::string>& items) {
  CStringArray a;
  for (const auto& s : items) a.Add(CString(s));
  return a;
}

TEST(KeyWordsTest, FindSimilarQueryKeepsTheUrlWithinItsRoom) {
  const std::string w30 = Rep('w', 30);  // 31 encoded with its blank
  struct Case {
    const char* name;
    std::vector<std::string> phrases, words;
    std::string query;
  } cases[] = {
      {"phrases quoted, then words",
       {"solar power"},
       {"energy", "panels"},
       "\"solar power\" energy panels"},
      {"six of seven words fit (186 + 31 > 187)",
       {},
       {w30, w30, w30, w30, w30, w30, w30},
       w30 + " " + w30 + " " + w30 + " " + w30 + " " + w30 + " " + w30},
      {"encoded 187 fits", {}, {Rep('a', 186)}, Rep('a', 186)},
      {"encoded 188 does not", {}, {Rep('a', 187)}, ""},
      {"a phrase too long stops the phrases, not the words",
       {"aa bb", Rep('p', 180), "cc dd"},
       {"alpha"},
       "\"aa bb\" alpha"},
      {"encoding counts: a blank is +, a quote %22",
       {"a b"},
       {Rep('c', 176)},
       "\"a b\" " + Rep('c', 176)},
      {"empty word slots add nothing", {}, {"alpha", "", ""}, "alpha"},
      {"nothing", {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.query, BuildFindSimilarQuery(Array(c.phrases), Array(c.words)).str());
  }
}

}  // namespace
