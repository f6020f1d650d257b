#include "applib/AParseQuery.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/query_date.h"

namespace {

class FieldMap : public AFieldLookup {
 public:
  explicit FieldMap(std::map<std::string, int32_t> codes) : codes_(std::move(codes)) {}
  int32_t FieldCode(std::string_view name) const override {
    auto it = codes_.find(std::string(name));
    return it == codes_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, int32_t> codes_;
};

// Reaches the protected helpers.
class Parser : public AParseQuery {
 public:
  using AParseQuery::AddAnd;
  using AParseQuery::AddDateToQuery;
  using AParseQuery::Parse;
  using AParseQuery::ParseExpression;
  using AParseQuery::SearchOnlyOneSource;
};

const FieldMap& Fields() {
  // "t*" is a field whose name is no run of word characters.
  static const FieldMap fields({{"title", 1}, {"host", -1}, {"t*", 1}});
  return fields;
}

TEST(AParseQueryTest, WorkedExamples) {
  struct Case {
    bool complex;
    const char* query;  // simple: the query; complex: the ranking text
    const char* expression_text;
    const char* start;
    const char* end;
    const char* expression;
    const char* ranking;
    DWORD status;
  } cases[] = {
      {false, "apple pie", "", "", "", "", "apple pie", kQueryOk},
      {false, "+apple -pie cake", "", "", "", "apple & !pie", "apple cake", kQueryOk},
      {false, "\"new york\" city", "", "", "", "", "\"new york\" city", kQueryOk},
      {false, "e-mail", "", "", "", "", "\"e mail\"", kQueryOk},
      {false, "title:foo bar", "", "", "", "", "title:foo bar", kQueryOk},
      {false, "title:\"a b\" c", "", "", "", "", "title:\"a b\" c", kQueryOk},
      {false, "+title: foo", "", "", "", "title:foo", "title:foo", kQueryOk},
      {false, "host:a.b.c apple", "", "", "", "host:\"a b c\"", "apple", kQueryOk},
      {false, "-host:a.b.c", "", "", "", "!host:\"a b c\"", "", kQueryOk},
      {false, "host:", "", "", "", "", "host", kQueryOk},
      {false, "Title:foo", "", "", "", "", "\"Title foo\"", kQueryOk},
      {false, "foo:bar", "", "", "", "", "\"foo bar\"", kQueryOk},
      {false, "wild* ca*t", "", "", "", "", "wild* ca*t", kQueryOk},
      {false, "a,b c", "", "", "", "", "\"a b\" c", kQueryOk},
      {false, "\"unclosed  phrase ", "", "", "", "", "\"unclosed phrase\"", kQueryOk},
      {false, "caf\xE9 +na\xEFve", "", "", "", "na\xEFve", "caf\xE9 na\xEFve", kQueryOk},
      {false, "+", "", "", "", "", "", kQueryOk},
      {false, "  \t ", "", "", "", "", "", kQueryOk},
      {false, "", "", "", "", "", "", kQueryOk},
      {false, "t*:x", "", "", "", "", "t", kQueryFieldSeparator},
      // The advanced form.
      {true, "apple pie", "(apple & pie) | !cake", "", "", "(apple & pie) | !cake", "apple pie",
       kQueryOk},
      {true, "", "apple&pie", "", "", "apple&pie", "", kQueryOk},
      {true, "", "e-mail & (a|b)", "", "", "\"e mail\" & (a|b)", "", kQueryOk},
      {true, "", "+title:x & -host:a.b", "", "", "title:x & host:\"a b\"", "", kQueryOk},
      {true, "pie", "apple", "3 March 1998", "", "(apple) & [03/03/1998-]", "pie", kQueryOk},
      {true, "pie", "apple", "1998-03-03", "Dec 31, 1999 10:15 pm",
       "(apple) & [03/03/1998-31/12/1999]", "pie", kQueryOk},
      {true, "+x", "", "13 March 98", "14-mar-05", "[13/03/1998-14/03/2005]", "x", kQueryOk},
      {true, "+apple", "pie", "no date", "", "apple", "apple", kQueryBadStartDate},
      {true, "+apple", "pie", "31/02/1998", "bad", "apple", "apple", kQueryBadStartDate},
      {true, "+apple", "pie", "", "31/02/1998", "apple", "apple", kQueryBadEndDate},
      {true, "+apple", "pie", "1 Jan 2040", "", "apple", "apple", kQueryBadStartDate},
  };
  const AParseQuery parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "query «" << c.query << "» expression «" << c.expression_text << "»");
    CString expression = "stale", ranking = "stale";
    DWORD status;
    if (c.complex) {
      CString start = c.start, end = c.end;
      status = parser.ParseComplex(c.expression_text, c.query, expression, ranking, start, end,
                                   Fields());
    } else {
      status = parser.ParseSimple(c.query, expression, ranking, Fields());
    }
    EXPECT_EQ(c.status, status);
    EXPECT_EQ(std::string(c.expression), expression.str());
    EXPECT_EQ(std::string(c.ranking), ranking.str());
  }
}

// The query is read within its length: a word that ends it is not looked
// at together with whatever byte lies beyond.
TEST(AParseQueryTest, ReadsNoByteBeyondTheText) {
  class Recorder : public AFieldLookup {
   public:
    int32_t FieldCode(std::string_view name) const override {
      asked.emplace_back(name);
      return 1;
    }
    mutable std::vector<std::string> asked;
  };
  const Parser parser;
  // The view stops before the ":" of the bytes that follow it; then the
  // query alone on the heap, so that a sanitizer sees a read past it.
  const std::string followed = "title:x";
  auto alone = std::make_unique<char[]>(5);
  std::memcpy(alone.get(), "title", 5);
  for (std::string_view query :
       {std::string_view(followed.data(), 5), std::string_view(alone.get(), 5)}) {
    for (bool advanced : {false, true}) {
      SCOPED_TRACE(advanced);
      Recorder fields;
      std::string expression, ranking;
      if (advanced) {
        ASSERT_EQ(kQueryOk, parser.ParseExpression(query, expression, fields));
        EXPECT_EQ("title", expression);
      } else {
        ASSERT_EQ(kQueryOk, parser.Parse(query, expression, ranking, fields));
        EXPECT_EQ("title", ranking);
      }
      EXPECT_TRUE(fields.asked.empty());
    }
  }
}

TEST(AParseQueryTest, DatesAreRewrittenInPlace) {
  const AParseQuery parser;
  CString expression, ranking, start = "March 3, 1998 08:00", end = "";
  ASSERT_EQ(kQueryOk, parser.ParseComplex("a", "", expression, ranking, start, end, Fields()));
  EXPECT_EQ("03/03/1998", start.str());
  EXPECT_EQ("", end.str());
}

TEST(AParseQueryTest, ReadsDatesInEachOrder) {
  using lumora::DateOrder;
  struct Case {
    const char* text;
    DateOrder order;
    int day, month, year;  // 0 when refused
  } cases[] = {
      {"03/04/1998", DateOrder::kDayMonthYear, 3, 4, 1998},
      {"03/04/1998", DateOrder::kMonthDayYear, 4, 3, 1998},
      {"98.04.03", DateOrder::kYearMonthDay, 3, 4, 1998},
      {"1998-04-03", DateOrder::kMonthDayYear, 3, 4, 1998},
      {"3-apr-69", DateOrder::kMonthDayYear, 3, 4, 1969},
      {"Tue, 3 April 37", DateOrder::kDayMonthYear, 3, 4, 2037},
      {"3 April 68", DateOrder::kDayMonthYear, 0, 0, 0},  // 2068
      {"1/1/00", DateOrder::kDayMonthYear, 1, 1, 2000},
      {"29/2/2000", DateOrder::kDayMonthYear, 29, 2, 2000},
      {"29/2/1900", DateOrder::kDayMonthYear, 0, 0, 0},  // no 32-bit time either
      {"13/12/1901", DateOrder::kDayMonthYear, 0, 0, 0},
      {"14/12/1901", DateOrder::kDayMonthYear, 14, 12, 1901},
      {"19/1/2038 03:14:07", DateOrder::kDayMonthYear, 19, 1, 2038},
      {"19/1/2038 03:14:08", DateOrder::kDayMonthYear, 0, 0, 0},
      {"1/1/69", DateOrder::kDayMonthYear, 1, 1, 1969},
      {"1/1/123", DateOrder::kDayMonthYear, 0, 0, 0},
      {"13/13/1998", DateOrder::kDayMonthYear, 0, 0, 0},
      {"31/12/1998", DateOrder::kDayMonthYear, 31, 12, 1998},
      {"12/31/1998", DateOrder::kDayMonthYear, 31, 12, 1998},  // only one reading
      {"1/13/1998", DateOrder::kDayMonthYear, 13, 1, 1998},
      {"12/31/1998", DateOrder::kMonthDayYear, 31, 12, 1998},
      {"13/12/1998", DateOrder::kMonthDayYear, 13, 12, 1998},
      {"31/12/2026", DateOrder::kMonthDayYear, 31, 12, 2026},
      {"13/13/1998", DateOrder::kMonthDayYear, 0, 0, 0},
      {"2026/31/12", DateOrder::kMonthDayYear, 31, 12, 2026},
      {"1/1/1998 12:30 pm", DateOrder::kDayMonthYear, 1, 1, 1998},
      {"1/1/1998 25:00", DateOrder::kDayMonthYear, 0, 0, 0},
      {"1/1/1998 13:00 pm", DateOrder::kDayMonthYear, 0, 0, 0},
      {"1/1", DateOrder::kDayMonthYear, 0, 0, 0},
      {"1/1/1998/4", DateOrder::kDayMonthYear, 0, 0, 0},
      {"March May 1998", DateOrder::kDayMonthYear, 0, 0, 0},
      {"1/1/1998; drop", DateOrder::kDayMonthYear, 0, 0, 0},
      {"99999999999/1/1998", DateOrder::kDayMonthYear, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lumora::QueryDate d;
    const bool ok = lumora::ReadQueryDate(c.text, c.order, &d);
    EXPECT_EQ(c.day != 0, ok);
    if (ok) {
      EXPECT_EQ(c.day, d.day);
      EXPECT_EQ(c.month, d.month);
      EXPECT_EQ(c.year, d.year);
    }
  }
}

TEST(AParseQueryTest, DateRangeAndSourceRestriction) {
  const Parser parser;
  std::string e;
  parser.AddDateToQuery(e, "03/03/1998", "04/03/1998");
  EXPECT_EQ("[03/03/1998-04/03/1998]", e);
  e = "a";
  parser.AddDateToQuery(e, "", "");
  EXPECT_EQ("a", e);
  e = "a | b";
  parser.AddDateToQuery(e, "", "04/03/1998");
  EXPECT_EQ("(a | b) & [-04/03/1998]", e);

  e = "";
  EXPECT_EQ(kQueryOk, parser.SearchOnlyOneSource(e, "", 0x1A));
  EXPECT_EQ("tiva:xx1a", e);
  e = "a | b";
  parser.SearchOnlyOneSource(e, "", 3);
  EXPECT_EQ("(a | b) & tiva:xx3", e);
  parser.SearchOnlyOneSource(e, "", 9999);
  EXPECT_EQ("(a | b) & tiva:xx3", e);
}

// With no expression the restriction keeps the documents holding any of the
// ranking words, written so that the engine's grammar reads each as a term.
TEST(AParseQueryTest, SourceRestrictionKeepsTheRankingWords) {
  const Parser parser;
  const struct {
    const char* expression;
    const char* ranking;
    DWORD agent;
    const char* restricted;
  } cases[] = {
      {"", "apple pie", 5, "(apple | pie) & tiva:xx5"},
      {"", "  apple   pie ", 5, "(apple | pie) & tiva:xx5"},
      {"", "\"new york\" city", 5, "(\"new york\" | city) & tiva:xx5"},
      {"", "title:\"a b\" c", 5, "(title:\"a b\" | c) & tiva:xx5"},
      // Operator words are quoted, inside a phrase they need not be.
      {"", "cats and dogs", 5, "(cats | \"and\" | dogs) & tiva:xx5"},
      {"", "OR Near wiThin not", 5, "(\"OR\" | \"Near\" | \"wiThin\" | \"not\") & tiva:xx5"},
      {"", "title:or \"cats or dogs\"", 5, "(title:\"or\" | \"cats or dogs\") & tiva:xx5"},
      // A wildcard after fewer than three bytes ranks nothing and the
      // grammar refuses it; with nothing left no document matches.
      {"", "appl* ab* * \"ab* pie\"", 5, "(appl*) & tiva:xx5"},
      {"", "ab*", 5, "({}) & tiva:xx5"},
      {"", "", 0x1A, "tiva:xx1a"},
      {"x", "y", 5, "(x) & tiva:xx5"},
      {"", "apple", 9999, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ranking);
    std::string e = c.expression;
    EXPECT_EQ(kQueryOk, parser.SearchOnlyOneSource(e, c.ranking, c.agent));
    EXPECT_EQ(c.restricted, e);
  }
}

TEST(AParseQueryTest, AddAndJoinsItems) {
  struct Case {
    const char* in;
    bool parenthesise;
    const char* out;
  } cases[] = {
      {"a b", false, "a & b"},
      {"  a   \"b  c\"  d ", true, "(a & \"b  c\" & d)"},
      {"a\"b c\"", false, "a & \"b c\""},
      {"", true, ""},
      {"   ", true, "   "},
  };
  const Parser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string s = c.in;
    parser.AddAnd(s, c.parenthesise);
    EXPECT_EQ(c.out, s);
  }
}

}  // namespace
