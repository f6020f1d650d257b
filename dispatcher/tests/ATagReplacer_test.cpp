#include "dispatcher/ATagReplacer.h"

#include <gtest/gtest.h>

#include <string>

#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/search_links.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "platform/mfc/CException.h"

namespace {

using dispatcher_test::Server;

const std::string kServer = "http://127.0.0.1:7777/?";
// The search's request: a quote in the raw `q`, a refine key.
const char kQuery[] = "req=s&svc=12&pg=q&q=new+%22york\"&kl=en&refine=1";
// Its pass-through keys as they stand in an attribute.
const std::string kPassThrough = "req=s&amp;svc=12&amp;pg=q&amp;q=new+%22york&quot;&amp;kl=en";
const std::string kHidden =
    "<INPUT TYPE=hidden NAME=pg VALUE=\"q\">"
    "<INPUT TYPE=hidden NAME=q VALUE=\"new &quot;york&quot;\">"
    "<INPUT TYPE=hidden NAME=kl VALUE=\"en\">"
    "<INPUT TYPE=hidden NAME=req VALUE=\"s\">"
    "<INPUT TYPE=hidden NAME=svc VALUE=\"12\">";
const std::string kResultLink =
    kServer + "req=r&amp;q=new+%22york&quot;&amp;r=&amp;svc=12&amp;pg=q&amp;url=";

class ATagReplacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dispatcher_test::InstallSettings(
        dispatcher_test::MakeTemplate({{5, "W\x88"}, {6, "[L]"}, {7, "F\x82"}}));
    Server().Config().SetPort(7777);
  }

  static std::string Replace(const std::string& page, const CRequestParser* search) {
    StringLineSource source(page);
    return ATagReplacer(Server(), source, search).Output().str();
  }
};

struct Case {
  std::string page;
  std::string expected;
};

TEST_F(ATagReplacerTest, EnginePageComesBackThroughTheLocalServer) {
  const std::string home = "file://" + dispatcher_test::DataDir() + "/other/default.htm";
  const Case cases[] = {
      {"a\n\nb\n", "a\r\nb\r\n"},
      {"a\r\n\r\nb", "a\r\nb\r\n"},
      {"top\nb<!-- TIV begincut -->x\ny\nz\n<!-- TIV endcut -->c\nd", "top\r\nbc\r\nd\r\n"},
      {"x<!-- TIV begincut -->y\nz", "x\r\n"},
      {"<p><!-- TIV insertfooter --></p>", "<p>W[L]F" + kServer + "</p>\r\n"},
      // A web address is signed, as the click will decode it.
      {"<li><!-- TIV 1 --><a href=\"http://e.com/x?a=1&b=2\" class=r><!-- TIV end -->Title</a>",
       "<li><a href=\"" + kResultLink + "http%3a%2f%2fe%2ecom%2fx%3fa%3d1%26b%3d2&amp;sig=" +
           Server().LinkKey().Sign("http://e.com/x?a=1&b=2") + "\" TARGET=\"_top\">Title</a>\r\n"},
      // The address a browser would open: its references decoded.
      {"<!-- TIV 1 --><a href=\"http://e.com/x?a=1&amp;b=2&#38;c=&lt;3\"><!-- TIV end -->T",
       "<a href=\"" + kResultLink + "http%3a%2f%2fe%2ecom%2fx%3fa%3d1%26b%3d2%26c%3d%3c3&amp;sig=" +
           Server().LinkKey().Sign("http://e.com/x?a=1&b=2&c=<3") + "\" TARGET=\"_top\">T\r\n"},
      // A link over two lines, a stray marker inside it; kind 1; not a web
      // address, so not signed.
      {"<!-- TIV 2 --><a href=\"u\"\n<!-- TIV beginresultpages -->class=r><!-- TIV end -->T",
       "<a href=\"" + kResultLink + "u\" TARGET=\"_tivTarget\">T\r\n"},
      {"<!-- TIV 3 -->Title<!-- TIV end -->.", "Title.\r\n"},
      {"<!-- TIV 1 --><a href=\"u<!-- TIV end -->.", "<a href=\"u.\r\n"},
      {"<!-- TIV beginresultpages --><A HREF=\"/cgi?q=x&amp;stq=10&amp;n=1\">2</A> "
       "<a href=\"/help\">?</a> <a href=\"/c?PG=aq\">x</a><!-- TIV endresultpages -->!",
       "<A HREF=\"" + kServer + kPassThrough + "&amp;refine=1&amp;stq=10\">2</A> " +
           "<a href=\"/help\">?</a> <a href=\"" + kServer + kPassThrough +
           "&amp;refine=1\">x</a>!\r\n"},
      {"<body bgcolor=white>\n"
       "<AREA SHAPE=RECT COORDS=\"378,33,420,51\" HREF=\"/\" ALT=Home>"
       "<AREA SHAPE=RECT COORDS=\"511,33,540,52\" HREF=\"/lm/content/help.htm\" ALT=Help>"
       "<AREA SHAPE=RECT COORDS=\"544,33,594,52\" HREF=\"/lm/content/questions.htm\" "
       "ALT=Feedback>",
       "<body bgcolor=white onLoad=\"if (top.location != self.location) {top.location = "
       "self.location}\">\r\n"
       "<AREA SHAPE=RECT COORDS=\"378,33,420,51\" HREF=\"" +
           home +
           "\" ALT=Home>"
           "<AREA SHAPE=RECT COORDS=\"511,33,540,52\" HREF=\"" +
           kServer +
           "req=h\" ALT=Help>"
           "<AREA SHAPE=RECT COORDS=\"544,33,594,52\" HREF=\"mailto:\" ALT=Feedback>\r\n"},
      // Only the first form; after it no body, area or form rewrite.
      {"<FORM action=\"http://e.com/cgi\" method=get><INPUT NAME=q>\n<body x>\n"
       "<AREA SHAPE=RECT COORDS=\"378,33,420,51\" HREF=\"/\" ALT=Home>\n"
       "<FORM action=\"/two\">",
       "<FORM action=\"http://127.0.0.1:7777/\" method=get>" + kHidden +
           "<INPUT NAME=q>\r\n<body x>\r\n"
           "<AREA SHAPE=RECT COORDS=\"378,33,420,51\" HREF=\"/\" ALT=Home>\r\n"
           "<FORM action=\"/two\">\r\n"},
      // A form without a quoted action stays; the next one is the form.
      {"<FORM action=/cgi>\n<FORM action=\"/two\">",
       "<FORM action=/cgi>\r\n<FORM action=\"http://127.0.0.1:7777/\">" + kHidden + "\r\n"},
      {"<!-- TIV foo -->a<!-- TIV begincut -->b<!-- TIV endcut -->c", "<!-- TIV foo -->ac\r\n"},
      {"a<!-- TIV end -->b<!-- TIV endcut --><!-- TIV endresultpages -->c", "abc\r\n"},
      {"a<!-- TIV 1 x", "a<!-- TIV 1 x\r\n"},
  };
  CRequestParser request{Server(), CString(kQuery)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Replace(c.page, &request), c.expected);
  }
}

// A fetched page has no search: links and navigation lose only their
// markers, the form gets the local action without hidden fields.
TEST_F(ATagReplacerTest, PageWithoutSearchKeepsItsLinks) {
  const Case cases[] = {
      {"<!-- TIV 1 --><a href=\"u\"><!-- TIV end -->T<!-- TIV beginresultpages -->"
       "<a href=\"?stq=1\">2</a><!-- TIV endresultpages -->",
       "<a href=\"u\">T<a href=\"?stq=1\">2</a>\r\n"},
      {"<FORM action=\"/cgi\"><!-- TIV begincut -->x<!-- TIV endcut -->",
       "<FORM action=\"http://127.0.0.1:7777/\">\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(Replace(c.page, nullptr), c.expected);
  }
}

// A failed read ends the page; the lines made before it are kept.
TEST_F(ATagReplacerTest, ReadFailureKeepsWhatWasMade) {
  class Failing : public LineSource {
   public:
    explicit Failing(const char* first) : first_(first) {}
    bool ReadString(CString& line) override {
      if (reads_++ == 0) {
        line = first_;
        return true;
      }
      throw CException(12002, "The operation timed out");
    }

   private:
    const char* first_;
    int reads_ = 0;
  };
  struct FailCase {
    const char* first;
    const char* expected;
  };
  const FailCase cases[] = {
      {"first<!-- TIV insertfooter -->", "firstW[L]F"},
      // The cut was still open: its line was never finished.
      {"first<!-- TIV begincut -->", ""},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.first);
    Failing source(c.first);
    std::string expected = c.expected;
    if (!expected.empty()) expected.insert(expected.size(), kServer + "\r\n");
    EXPECT_EQ(ATagReplacer(Server(), source, nullptr).Output().str(), expected);
  }
}

TEST(SearchLinks, HiddenFieldsEscapeEveryValue) {
  struct FieldsCase {
    const char* query;
    std::string expected;
  };
  const FieldsCase cases[] = {
      {"req=s&svc=7&pg=aq&q=a+%26+b&r=rank&d0=03%2FMar%2F98&kl=e\"n&x=1",
       "<INPUT TYPE=hidden NAME=pg VALUE=\"aq\">"
       "<INPUT TYPE=hidden NAME=q VALUE=\"a &amp; b\">"
       "<INPUT TYPE=hidden NAME=r VALUE=\"rank\">"
       "<INPUT TYPE=hidden NAME=d0 VALUE=\"03/Mar/98\">"
       "<INPUT TYPE=hidden NAME=d1 VALUE=\"\">"
       "<INPUT TYPE=hidden NAME=kl VALUE=\"e&quot;n\">"
       "<INPUT TYPE=hidden NAME=req VALUE=\"s\">"
       "<INPUT TYPE=hidden NAME=svc VALUE=\"7\">"},
      // A raw quote in pg and svc; "%<a" decodes to a line break, which
      // stays inside its field.
      {"pg=q\"&q=new+%<a&svc=1\"",
       "<INPUT TYPE=hidden NAME=pg VALUE=\"q&quot;\">"
       "<INPUT TYPE=hidden NAME=q VALUE=\"new \n\">"
       "<INPUT TYPE=hidden NAME=r VALUE=\"\">"
       "<INPUT TYPE=hidden NAME=d0 VALUE=\"\">"
       "<INPUT TYPE=hidden NAME=d1 VALUE=\"\">"
       "<INPUT TYPE=hidden NAME=kl VALUE=\"\">"
       "<INPUT TYPE=hidden NAME=req VALUE=\"s\">"
       "<INPUT TYPE=hidden NAME=svc VALUE=\"1&quot;\">"},
  };
  for (const FieldsCase& c : cases) {
    SCOPED_TRACE(c.query);
    CRequestParser request{Server(), CString(c.query)};
    EXPECT_EQ(BuildHiddenFields(request).str(), c.expected);
  }
}

}  // namespace
