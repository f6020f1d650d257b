#include "common/CParseQuery.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/CAgent.h"
#include "common/tests/test_agent_registry.h"

namespace {

using tiv_cmn::testing::kTestAgentDll;
using tiv_cmn::testing::RegisterAgent;

// An agent that reports the names "Title" and "Host", as 32-bit offsets
// followed by the names.
int32_t CapitalNames(char* buffer, uint32_t size, uint32_t* needed, uint32_t* count) {
  static const char kNames[] = "Title\0Host";
  *needed = 8 + sizeof kNames;
  *count = 2;
  if (size < *needed) return 122;
  const uint32_t offsets[] = {8, 14};
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) buffer[4 * i + b] = static_cast<char>(offsets[i] >> (8 * b));
  std::memcpy(buffer + 8, kNames, sizeof kNames);
  return 0;
}

// Two enabled test agents, the first reporting "Title" and "Host" (through a
// copy of its entry table), the second "title" and "location".
class CParseQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAgent("A", kTestAgentDll, 1);
    RegisterAgent("B", kTestAgentDll, 1);
    agents_.Load(nullptr, TIVClientDefault);
    ASSERT_EQ(agents_.GetCountEnabled(), 2u);
    real_ = agents_[0].vectors;
    capital_ = *real_;
    capital_.getAttributeNames = CapitalNames;
    agents_[0].vectors = &capital_;
  }
  void TearDown() override { agents_[0].vectors = real_; }

  CAgent agents_;
  AGENT_VECTORS* real_ = nullptr;
  AGENT_VECTORS capital_{};
};

TEST_F(CParseQueryTest, AgentNamesBecomeOneLowerCaseFilterFieldEach) {
  CParseQuery parser;
  EXPECT_EQ(parser.Create(nullptr), 0);
  EXPECT_EQ(parser.Create(&agents_), 1);
  const CFieldList& fields = parser.fields();
  ASSERT_EQ(fields.GetCount(), 3u);
  EXPECT_STREQ(fields.GetAt(0).Name(), "title");
  EXPECT_EQ(fields.GetAt(0).Code(), -1);
  EXPECT_EQ(fields.Lookup("host"), -1);
  EXPECT_EQ(fields.Lookup("location"), -1);
  EXPECT_EQ(fields.Lookup("Title"), 0);
}

TEST_F(CParseQueryTest, SimpleQueriesOverTheAgentsFields) {
  CParseQuery parser(&agents_);
  struct Case {
    const char* query;
    unsigned long agent;
    const char* expression;
    const char* ranking;
  } cases[] = {
      {"word1 word2", 5, "(word1 & word2) & tiva:xx5", "word1 word2"},
      {"word1 word2", 9999, "", "word1 word2"},
      {"word1", 0x1a, "(word1) & tiva:xx1a", "word1"},
      // A field term restricts and never ranks.
      {"title:report apple", 9999, "title:report", "apple"},
      {"title:report apple", 5, "(title:report) & tiva:xx5", "apple"},
      {"-host:a.b.c", 9999, "!host:\"a b c\"", ""},
      {"+apple -pie", 3, "(apple & !pie) & tiva:xx3", "apple"},
      {"", 5, "tiva:xx5", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    CString query(c.query), expression("stale"), ranking("stale");
    EXPECT_EQ(parser.ParseSimple(query, &expression, &ranking, c.agent), kQueryOk);
    EXPECT_STREQ(expression, c.expression);
    EXPECT_STREQ(ranking, c.ranking);
  }
}

TEST_F(CParseQueryTest, ComplexQueriesCheckDatesAndRestrict) {
  CParseQuery parser(&agents_);
  CString text("apple | pie"), rank("apple"), expression, ranking;
  CString start("no date"), end("");
  EXPECT_EQ(parser.ParseComplex(text, rank, &expression, &ranking, start, end, 5),
            kQueryBadStartDate);
  start = "";
  end = "not either";
  EXPECT_EQ(parser.ParseComplex(text, rank, &expression, &ranking, start, end, 5),
            kQueryBadEndDate);
  end = "";
  EXPECT_EQ(parser.ParseComplex(text, rank, &expression, &ranking, start, end, 5), kQueryOk);
  EXPECT_STREQ(expression, "(apple | pie) & tiva:xx5");
  EXPECT_STREQ(ranking, "apple");
}

TEST(CFieldList, AddRemoveAndLookup) {
  CFieldList list;
  list.Add("a", 1);
  auto* second = new CField("a", 2);
  list.AddField(second);
  EXPECT_EQ(list.Lookup("a"), 1);
  CField outside("b", 3);
  EXPECT_EQ(list.RemoveField(&outside), 0);
  EXPECT_EQ(list.RemoveField(second), 1);
  EXPECT_EQ(list.GetCount(), 1u);
  EXPECT_EQ(list.Lookup("b"), 0);
}

}  // namespace
