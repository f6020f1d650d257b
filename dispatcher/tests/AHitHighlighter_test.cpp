#include "dispatcher/AHitHighlighter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatcher/CConfigInfo.h"
#include "dispatcher/highlight_terms.h"
#include "dispatcher/tests/dispatcher_fixture.h"

namespace {

using dispatcher_test::Server;

// "title" is a field that ranks, "secret" a filter field.
class Fields : public AFieldLookup {
 public:
  int32_t FieldCode(std::string_view name) const override {
    return name == "title" ? 1 : name == "secret" ? -1 : 0;
  }
};

TEST(HighlightTerms, QueriesGiveTheirTerms) {
  struct Case {
    const char* simple;
    const char* boolean;
    std::vector<std::string> terms;
  };
  const Case cases[] = {
      {"+apple -pear", "", {"apple"}},
      {"+ apple - pear", "", {"apple"}},
      {"\"new   york\" city", "", {"city", "new york"}},
      {"-\"new york\"", "", {}},
      {"deja-vu", "", {"deja vu"}},
      {"end.", "", {"end"}},
      {"title:report secret:code", "", {"report"}},
      {"title: \"big deal\"", "", {"big deal"}},
      {"unknown:word", "", {"unknown word"}},
      {"invest* colo*r", "", {"colo*r", "invest*"}},
      {"apple apple", "apple", {"apple"}},
      {"... + -", "", {}},
      {"", "title:report & secret:code", {"code", "report"}},
      {"", "(apple | pear) & !plum", {"apple", "pear", "plum"}},
      {"", "ap&ple x|y", {"apple", "xy"}},
      {"", "apple and not pear", {"and", "apple", "not", "pear"}},
      {"", "\"new york\" -sale deja-vu", {"deja vu", "new york", "sale"}},
      {"ranked", "boolean", {"boolean", "ranked"}},
  };
  Fields fields;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.simple) + " | " + c.boolean);
    EXPECT_EQ(HighlightTerms(c.simple, c.boolean, fields), c.terms);
  }
  EXPECT_EQ(SimpleQueryTerms("+apple \"new york\" deja-vu -x", fields),
            "apple \"new york\" \"deja vu\"");
}

class AHitHighlighterTest : public ::testing::Test {
 protected:
  void SetUp() override { dispatcher_test::InstallSettings(dispatcher_test::MakeTemplate({})); }

  static std::string Highlight(const char* simple, const char* boolean, const std::string& page) {
    StringSink sink;
    AHitHighlighter(Server(), sink, Fields(), simple, boolean, CString(page));
    return sink.text;
  }
};

const std::string kOpen = "<EM STYLE=\"color:#000000;background:#ffff00\">";
std::string Marked(const std::string& word) { return kOpen + word + "</EM>"; }

TEST_F(AHitHighlighterTest, MarksQueryWordsInThePageBody) {
  struct Case {
    const char* simple;
    const char* boolean;
    std::string page;
    std::string expected;
  };
  const std::string head = "<html><head><title>Tokyo</title></head>";
  const Case cases[] = {
      {"tokyo", "", head + "<p>Tokyo Tokyoite</p>",
       head + "<p>" + Marked("Tokyo") + " Tokyoite</p>"},
      {"TOKYO", "", head + "Tokyo!", head + Marked("Tokyo") + "!"},
      {"invest*", "", head + "investment, investing",
       head + Marked("invest") + "ment, " + Marked("invest") + "ing"},
      {"colo*r", "", head + "color colour colorful",
       head + Marked("color") + " " + Marked("colour") + " colorful"},
      {"tokyo", "", head + "<IMG ALT=\"Tokyo\" SRC=t.gif>Tokyo<tokyo>",
       head + "<IMG ALT=\"Tokyo\" SRC=t.gif>" + Marked("Tokyo") + "<tokyo>"},
      {"tokyo", "", head + "<SCRIPT>var tokyo;</script> tokyo",
       head + "<SCRIPT>var tokyo;</script> " + Marked("tokyo")},
      {"+apple -pear", "", head + "apple pear", head + Marked("apple") + " pear"},
      {"\"new york\"", "", head + "new york, new  york, New York",
       head + Marked("new york") + ", new  york, " + Marked("New York")},
      {"pear", "!plum & (apple)", head + "plum, pear, apple",
       head + Marked("plum") + ", " + Marked("pear") + ", " + Marked("apple")},
      // No head, no title, no body: the page as it came.
      {"tokyo", "", "<p>Tokyo</p>", "<p>Tokyo</p>"},
      // The page before the first marker is never touched.
      {"tokyo", "", "<html><title>Tokyo</title>Tokyo",
       "<html><title>Tokyo</title>" + Marked("Tokyo")},
      {"tokyo", "", "<html>Tokyo<BODY>Tokyo", "<html>Tokyo<BODY>" + Marked("Tokyo")},
      // A script that never ends hides the rest of the page.
      {"tokyo", "", head + "<script>tokyo", head + "<script>tokyo"},
      // A "<" more than 250 bytes back is too far to make a tag.
      {"tokyo", "", head + "a<b" + std::string(250, '.') + "tokyo",
       head + "a<b" + std::string(250, '.') + Marked("tokyo")},
      {"tokyo", "", head + "a<b" + std::string(240, '.') + "tokyo",
       head + "a<b" + std::string(240, '.') + "tokyo"},
      // Terms without words never match and never stop the others.
      {"* tokyo", "", head + "* tokyo", head + "* " + Marked("tokyo")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Highlight(c.simple, c.boolean, c.page), c.expected);
  }
}

// Case folds by the code page: accented capitals and small letters (and
// the pairs outside the accented block: Š/š, Œ/œ, Ÿ/ÿ) match both ways;
// the page keeps its own letters.
TEST_F(AHitHighlighterTest, AccentedWordsMatchWhateverTheirCase) {
  struct Case {
    const char* query;
    std::string body;
    std::string expected;
  };
  const Case cases[] = {
      {"\xe9t\xe9", "L'\xc9T\xc9 \xe9t\xe9 \xc9t\xe9",
       "L'" + Marked("\xc9T\xc9") + " " + Marked("\xe9t\xe9") + " " + Marked("\xc9t\xe9")},
      {"\xc9T\xc9", "\xe9t\xe9, \xc9T\xc9", Marked("\xe9t\xe9") + ", " + Marked("\xc9T\xc9")},
      {"\x9cuvre \x8a"
       "ar",
       "\x8cUVRE \x9a"
       "ar",
       Marked("\x8cUVRE") + " " +
           Marked("\x9a"
                  "ar")},
      {"\x9fvon", "\xffvon \xdeorn", Marked("\xffvon") + " \xdeorn"},
      {"\xe6r\xf8", "\xc6R\xd8 \xe6r\xf8", Marked("\xc6R\xd8") + " " + Marked("\xe6r\xf8")},
  };
  const std::string head = "<html><head></head>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(Highlight(c.query, "", head + c.body), head + c.expected);
  }
}

TEST_F(AHitHighlighterTest, MarkIsBuiltFromTheColourSettings) {
  SetRegValue(kDispatcherKey, "ForegroundColour", CString("#FF0000"));
  SetRegValue(kDispatcherKey, "BackgroundColour", CString("red\" onmouseover=\"x"));
  Server().Config().Load();
  EXPECT_EQ(Highlight("tokyo", "", "</head>tokyo"),
            "</head><EM STYLE=\"color:#ff0000;background:#ffff00\">tokyo</EM>");
}

// The simple text's field qualifiers are those of the search space's
// agents.
TEST_F(AHitHighlighterTest, SearchSpaceNamesTheFields) {
  auto tree = dispatcher_test::BuildTree();
  dispatcher_test::FakeFields lists;
  Server().SetLocalSearchBackend(nullptr, &lists);
  StringSink local, none;
  AHitHighlighter(Server(), local, static_cast<int>(tree.local), "title:report", "",
                  "</head>title report");
  AHitHighlighter(Server(), none, 0, "title:report", "", "</head>title report");
  Server().SetLocalSearchBackend(nullptr, nullptr);
  EXPECT_EQ(local.text, "</head>title " + Marked("report"));
  // Without the space's lists "title:report" is a compound.
  EXPECT_EQ(none.text, "</head>" + Marked("title report"));
}

}  // namespace
