// Tests of Find Similar's settings and its common words.

#include "hub/commands/find_similar.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

class FindSimilarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::TestRoot()));
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { shown_.push_back(r); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = lumora::testing::TestRoot() + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::vector<lumora::MessageBoxRecord> shown_;
};

int TwoPhrases(const char*, int wanted, CStringArray& phrases) {
  phrases.Add("wind farm");
  phrases.Add("solar power");
  return wanted < 2 ? wanted : 2;
}

TEST_F(FindSimilarTest, MissingSettingsFindNothing) {
  const std::string page = Write("p.htm", "<p>turbines turbines blades blades\n");
  std::unique_ptr<AWordCountTable> common;
  CStringArray words, phrases;
  EXPECT_FALSE(GetKeyWordsAndPhrases(0, common, TwoPhrases, page.c_str(), true, &words, &phrases));
  ASSERT_EQ(1u, shown_.size());
  EXPECT_EQ("Cannot find any similar documents.", shown_[0].text);
  EXPECT_EQ(MB_OK | MB_ICONINFORMATION, shown_[0].type);

  SetRegValue(kZentabarKey, "FindSimWords", 5u);
  SetRegValue(kZentabarKey, "FindSimPhrases", 1u);
  EXPECT_TRUE(GetKeyWordsAndPhrases(0, common, TwoPhrases, page.c_str(), true, &words, &phrases));
  EXPECT_EQ(1u, shown_.size());
  ASSERT_EQ(2, phrases.GetSize());  // what the summarizer gave
  EXPECT_STREQ("wind farm", phrases[0]);
  EXPECT_EQ(5, words.GetSize());
  // Equal counts: the later bucket (4058 against 580) first.
  EXPECT_STREQ("turbines", words[0]);
  EXPECT_STREQ("blades", words[1]);
}

TEST_F(FindSimilarTest, CommonWordsLoadOnceAndNoFileIsTold) {
  Write("common_words.txt", "Turbines\n");
  const std::string page = Write("p.htm", "turbines turbines blades blades ab ab 12ab 12ab\n");
  std::unique_ptr<AWordCountTable> common;
  CStringArray words;
  EXPECT_TRUE(FindKeyWordsAndPhrases(0, common, nullptr, page.c_str(), 3, 1, &words, nullptr));
  EXPECT_STREQ("blades", words[0]);
  EXPECT_STREQ("", words[1]);
  Write("common_words.txt", "blades\n");
  EXPECT_TRUE(FindKeyWordsAndPhrases(0, common, nullptr, page.c_str(), 3, 0, &words, nullptr));
  EXPECT_STREQ("blades", words[0]);
  EXPECT_TRUE(shown_.empty());

  // Only short, common and digit-first words, no phrases wanted.
  EXPECT_FALSE(FindKeyWordsAndPhrases(
      0, common, TwoPhrases, Write("q.htm", "ab turbines 12ab\n").c_str(), 3, 0, &words, nullptr));
  EXPECT_FALSE(FindKeyWordsAndPhrases(0, common, TwoPhrases, "", 3, 1, nullptr, nullptr));
  ASSERT_EQ(2u, shown_.size());
  EXPECT_EQ(MB_OK | MB_ICONINFORMATION, shown_[0].type);
  EXPECT_EQ("Cannot find any similar documents.  The text cannot be accessed.", shown_[1].text);
}

}  // namespace
