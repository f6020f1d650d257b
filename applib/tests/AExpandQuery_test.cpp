#include "applib/AExpandQuery.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <utility>

namespace {

using lumora::EnhancerPhrase;
using lumora::QueryEnhancer;
using lumora::QueryEnhancerKit;

// What the scripted enhancer answers.
struct Script {
  std::map<std::string, std::vector<EnhancerPhrase>> phrases;  // by whole text
  std::map<std::pair<std::string, int>, std::string> expansions;
  std::map<std::string, std::vector<std::string>> analyses;
  std::map<std::string, std::vector<std::string>> generated;  // by "base:tag"
};

class ScriptedEnhancer : public QueryEnhancer {
 public:
  ScriptedEnhancer(const Script& script, std::atomic<int>* alive) : script_(script), alive_(alive) {
    ++*alive_;
  }
  ~ScriptedEnhancer() override { --*alive_; }

  std::vector<EnhancerPhrase> ExtractPhrases(std::string_view text) override {
    auto it = script_.phrases.find(std::string(text));
    return it == script_.phrases.end() ? std::vector<EnhancerPhrase>{} : it->second;
  }
  std::string ExpandPhrase(std::string_view phrase, int category) override {
    auto it = script_.expansions.find({std::string(phrase), category});
    return it == script_.expansions.end() ? std::string() : it->second;
  }
  std::vector<std::string> Analyze(std::string_view word) override {
    auto it = script_.analyses.find(std::string(word));
    return it == script_.analyses.end() ? std::vector<std::string>{} : it->second;
  }
  std::vector<std::string> Generate(std::string_view base_and_tag) override {
    auto it = script_.generated.find(std::string(base_and_tag));
    return it == script_.generated.end() ? std::vector<std::string>{} : it->second;
  }

 private:
  const Script script_;
  std::atomic<int>* alive_;
};

class ScriptedKit : public QueryEnhancerKit {
 public:
  explicit ScriptedKit(Script script, bool loads = true)
      : script_(std::move(script)), loads_(loads) {}
  int loads = 0;
  std::string grammar;
  std::atomic<int> alive{0};

 protected:
  std::unique_ptr<QueryEnhancer> Load(const std::string& grammar_path) override {
    ++loads;
    grammar = grammar_path;
    if (!loads_) return nullptr;
    return std::make_unique<ScriptedEnhancer>(script_, &alive);
  }

 private:
  Script script_;
  bool loads_;
};

// Reaches the protected helpers.
class Expander : public AExpandQuery {
 public:
  using AExpandQuery::AddTermToExpression;
  using AExpandQuery::FindSubExpression;
  using AExpandQuery::InsertTermInBooleanExpression;
  using AExpandQuery::IsWildcardTerm;
};

Script LinguisticScript() {
  Script s;
  s.phrases["red car"] = {{"red car", 1}};
  s.expansions[{"red car", 1}] = "red automobile";
  s.phrases["blue car"] = {{"blue car", 8}};  // no expansion
  s.phrases["tennis shoes"] = {{"tennis shoes", 2}};
  s.expansions[{"tennis shoes", 2}] = "tennis sneakers";
  s.phrases["john smith"] = {{"john smith", 1}, {"john smith", 3}};
  s.phrases["cats and dogs food"] = {{"cats and dogs food", 7}};
  s.phrases["salt and pepper"] = {{"salt and pepper", 7}};
  s.phrases["red car*"] = {{"red car", 1}};
  s.phrases["red c*"] = {{"red c*", 1}};
  s.phrases["red car -car"] = {{"red car", 1}};
  s.phrases["big fish"] = {{"big fish", 4}};
  s.analyses["run"] = {"run:V", "run:N"};
  s.generated["run:V"] = {"run"};
  s.generated["run:V3sg"] = {"runs"};
  s.generated["run:Vpt"] = {"ran"};
  s.generated["run:Npl"] = {"runs"};
  return s;
}

TEST(AExpandQueryTest, InsertTermInBooleanExpression) {
  struct Case {
    const char* expression;
    const char* result;
  } cases[] = {
      {"red & car", "red & (car | auto)"},
      {"fast", "fast & (car | auto)"},
      {"", "(car | auto)"},
      {"red & (car | auto)", "red & (car | auto)"},
      {"(auto | car) & red", "(auto | car) & red"},
      {"\"car\" & red", "(\"car\" | auto) & red"},
      {"auto & red", "(auto | car) & red"},
      {"cars & \"red car\"", "cars & \"red car\" & (car | auto)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string e = c.expression;
    Expander::InsertTermInBooleanExpression("car", "auto", e);
    EXPECT_EQ(c.result, e);
    Expander::InsertTermInBooleanExpression("car", "auto", e);
    EXPECT_EQ(c.result, e) << "a second call changes nothing";
  }
}

TEST(AExpandQueryTest, TermsAreAddedOnlyWhenNotAWholeItem) {
  struct Case {
    const char* term;
    const char* expression;
    const char* result;
  } cases[] = {
      {"car", "\"red car\"", "\"red car\" car"},
      {"car", "cars", "cars car"},
      {"car", "red car", "red car"},
      {"car", "(car)", "(car)"},
      {"car", "!car", "!car"},
      {"car", "", "car"},
      {"red car", "big red car", "big red car"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::string e = c.expression;
    Expander::AddTermToExpression(c.term, e, " ");
    EXPECT_EQ(c.result, e);
  }
  EXPECT_TRUE(Expander::IsWildcardTerm("car", "red car*"));
  EXPECT_TRUE(Expander::IsWildcardTerm("car", "*car red"));
  EXPECT_FALSE(Expander::IsWildcardTerm("car", "red car"));
}

TEST(AExpandQueryTest, ExpandsPhrasesByCategory) {
  struct Case {
    const char* query;
    const char* expression;
    const char* ranking;
  } cases[] = {
      // No phrase found: as the parser made them.
      {"+apple pie", "apple", "apple pie"},
      // Adjective-noun with an alternative for the head.
      {"red car", "(car | automobile)", "red car automobile"},
      // Adjective-noun without expansion: the head becomes required.
      {"blue car", "car", "blue car"},
      // Noun-noun.
      {"tennis shoes", "(shoes | sneakers) & tennis", "tennis shoes sneakers"},
      // A proper name (category 3 wins over 1): required words, ranked as a phrase.
      {"john smith", "john & smith", "john smith \"john smith\""},
      // Noun and noun-noun.
      {"cats and dogs food", "(cats & dogs & food)", "cats and dogs food"},
      // Too short for its rule: left alone, no empty group.
      {"salt and pepper", "", "salt and pepper"},
      // Wildcards next to the phrase or inside it.
      {"red car*", "", "red car*"},
      {"red c*", "", "red c*"},
      // Category 4 expands nothing.
      {"big fish", "", "big fish"},
  };
  auto kit = std::make_shared<ScriptedKit>(LinguisticScript());
  const AExpandQuery expander(kit);
  ASSERT_TRUE(expander.HasEnhancer());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    CString expression, ranking;
    EXPECT_EQ(kQueryOk, expander.ExpandSimple(c.query, expression, ranking, ANoFields()));
    EXPECT_EQ(std::string(c.expression), expression.str());
    EXPECT_EQ(std::string(c.ranking), ranking.str());
  }
}

TEST(AExpandQueryTest, StemsMarkedWordsInTheAdvancedForm) {
  struct Case {
    const char* ranking_text;
    const char* expression_text;
    const char* expression;
    const char* ranking;
  } cases[] = {
      {"run$ fast", "run$ & fast", "(run | runs | ran) & fast", "run runs ran fast"},
      {"run$x", "(run$)", "((run | runs | ran) )", "\"run x\""},
      {"-run$", "\"run$ now\"", "\"run now\"", ""},
      {"walk$", "walk$", "walk", "walk"},
  };
  auto kit = std::make_shared<ScriptedKit>(LinguisticScript());
  const AExpandQuery expander(kit);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranking_text);
    CString expression, ranking, start, end;
    EXPECT_EQ(kQueryOk, expander.ExpandComplex(c.expression_text, c.ranking_text, expression,
                                               ranking, start, end, ANoFields()));
    EXPECT_EQ(std::string(c.expression), expression.str());
    EXPECT_EQ(std::string(c.ranking), ranking.str());
  }
  CString expression, ranking, start = "3 March 1998", end = "no date";
  EXPECT_EQ(kQueryBadEndDate,
            expander.ExpandComplex("a", "b", expression, ranking, start, end, ANoFields()));
}

TEST(AExpandQueryTest, DefaultKitPassesQueriesThrough) {
  const AExpandQuery expander;
  const AParseQuery parser;
  for (const char* q : {"red car", "+apple -pie cake", "e-mail \"new york\"", "run$"}) {
    SCOPED_TRACE(q);
    CString e1, r1, e2, r2;
    EXPECT_EQ(parser.ParseSimple(q, e1, r1, ANoFields()),
              expander.ExpandSimple(q, e2, r2, ANoFields()));
    EXPECT_EQ(e1.str(), e2.str());
    EXPECT_EQ(r1.str(), r2.str());
  }
}

TEST(AExpandQueryTest, EnhancerIsSharedAndReleasedByItsLastHolder) {
  auto kit = std::make_shared<ScriptedKit>(LinguisticScript());
  {
    AExpandQuery first(kit);
    {
      AExpandQuery second(kit);
      AExpandQuery copy(second);
      EXPECT_EQ(1, kit->loads);
      EXPECT_EQ(3, kit->Holders());
      EXPECT_EQ("gram.qe", kit->grammar.substr(kit->grammar.size() - 7));
    }
    EXPECT_EQ(1, kit->Holders());
    EXPECT_EQ(1, kit->alive.load());
  }
  EXPECT_EQ(0, kit->Holders());
  EXPECT_EQ(0, kit->alive.load());

  auto failing = std::make_shared<ScriptedKit>(LinguisticScript(), false);
  const AExpandQuery unloaded(failing);
  EXPECT_FALSE(unloaded.HasEnhancer());
  CString expression, ranking;
  EXPECT_EQ(kQueryOk, unloaded.ExpandSimple("red car", expression, ranking, ANoFields()));
  EXPECT_EQ("", expression.str());
  EXPECT_EQ("red car", ranking.str());
}

TEST(AExpandQueryTest, OneObjectServesSeveralThreads) {
  auto kit = std::make_shared<ScriptedKit>(LinguisticScript());
  const AExpandQuery expander(kit);
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        CString expression, ranking, start, end;
        if (t % 2 == 0) {
          expander.ExpandSimple("tennis shoes", expression, ranking, ANoFields());
          if (expression.str() != "(shoes | sneakers) & tennis") ++wrong;
        } else {
          expander.ExpandComplex("run$ & fast", "run$", expression, ranking, start, end,
                                 ANoFields());
          if (expression.str() != "(run | runs | ran) & fast") ++wrong;
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(0, wrong.load());
}

}  // namespace
