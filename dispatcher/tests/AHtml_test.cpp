#include "dispatcher/AHtml.h"

#include <gtest/gtest.h>

#include <map>

#include "dispatcher/CKEMDecoder.h"
#include "dispatcher/CRequestParser.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "platform/view/view_server.h"

namespace {

using dispatcher_test::Server;

using dispatcher_test::BuildTree;
using dispatcher_test::InstallSettings;
using dispatcher_test::MakeTemplate;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(AHtml, StaticPlaceholdersIncludeOnlyEarlierSections) {
  InstallSettings(MakeTemplate(
      {{1, "H[\x87][\x89]"}, {2, "L:\x82"}, {3, "S3\x87"}, {16, "D\x86"}, {17, "P\xb0"}}));
  Server().Config().SetPort(7777);
  CRequestParser request(Server(), "req=d");
  AHtml page(Server(), &request);
  page.AddHead();
  page.AddSection(16);
  page.EndPage();
  EXPECT_EQ(page.TakeText().str(), "H[][]DS3L:http://127.0.0.1:7777/?</body></html>\r\n");
  page.AddSection(17);
  EXPECT_EQ(page.TakeText().str(), "Pfile://" + dispatcher_test::DataDir() + "/other/default.htm");
}

TEST(AHtml, ViewLinkNamesThePortTheRunningViewTook) {
  InstallSettings(MakeTemplate({{16, "V:\xb1"}}));
  CRequestParser request(Server(), "req=d");
  auto link = [&] {
    AHtml page(Server(), &request);
    page.AddSection(16);
    return page.TakeText().str();
  };
  EXPECT_EQ(link(), "V:http://127.0.0.1:7655/");
  lumora::view::ViewOptions options;
  options.first_port = 0;
  lumora::view::ViewServer view(options);
  std::string error;
  ASSERT_TRUE(view.Start(&error)) << error;
  ASSERT_NE(view.port(), lumora::view::kDefaultViewPort);
  EXPECT_EQ(link(), "V:http://127.0.0.1:" + std::to_string(view.port()) + "/");
  view.Stop();
  EXPECT_EQ(link(), "V:http://127.0.0.1:7655/");
}

TEST(AHtml, ServicePlaceholderPicksTheBlockOfTheSearchSpace) {
  InstallSettings(MakeTemplate({{5, "WEB"}, {6, "LOCAL"}, {15, "<\x94>\x88\x90"}}));
  auto tree = BuildTree();
  struct Case {
    std::string query;
    const char* expected;
  };
  const Case cases[] = {
      {"", "<msg>LOCAL"},
      {"req=s&svc=" + std::to_string(tree.web), "<msg>WEB"},
      {"req=s&svc=" + std::to_string(tree.local), "<msg>LOCAL"},
      {"req=s&svc=999", "<msg>LOCAL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    CRequestParser request(Server(), CString(c.query));
    AHtml page(Server(), CString("msg"), false, c.query.empty() ? nullptr : &request);
    EXPECT_STREQ(page.TakeText(), c.expected);
  }
}

// A web space with no host to ask is passed over: the page's forms search a
// local space even when that web space is the tree's selected one.
TEST(AHtml, FormsCarryALocalSpaceWhenTheSelectedOneIsWeb) {
  InstallSettings(MakeTemplate({{16, "svc=\xae"}}));
  auto tree = BuildTree();
  ASSERT_TRUE(Server().Config().FindService(tree.web, true));
  CRequestParser request(Server(), "req=d");
  AHtml page(Server(), &request);
  page.AddSection(16);
  EXPECT_EQ(page.TakeText().str(), "svc=" + std::to_string(tree.local));
  ASSERT_TRUE(Server().Config().FindService(tree.all, true));
  page.AddSection(16);
  EXPECT_EQ(page.TakeText().str(), "svc=" + std::to_string(tree.all));
  // A space that is switched off (its agent is not installed) is passed over.
  Server().Config().WithTree(
      [&tree](AFolderTree& t) { return t.FindIndex(tree.local)->LINKEnable(0); });
  ASSERT_TRUE(Server().Config().FindService(tree.web, true));
  page.AddSection(16);
  EXPECT_EQ(page.TakeText().str(), "svc=" + std::to_string(tree.all));
}

// The search box of every page holds the query searched, decoded and
// escaped for its attribute; a page of no request shows an empty box. The
// form of a Boolean query's page searches as Boolean, every other one as
// simple.
TEST(AHtml, SearchFormHoldsTheQuerySearchedAndItsMode) {
  InstallSettings(MakeTemplate({{1, "<input value=\"\xb2\"> pg=\xb3"}}));
  struct Case {
    const char* query;
    const char* form;
  } cases[] = {
      {nullptr, "<input value=\"\"> pg=q"},
      {"req=s&q=apple+pie", "<input value=\"apple pie\"> pg=q"},
      {"req=s&q=%22a%22+%3Cb%3E+F%E1ilte",
       "<input value=\"&quot;a&quot; &lt;b&gt; F&#225;ilte\"> pg=q"},
      {"req=s&svc=3", "<input value=\"\"> pg=q"},
      {"req=s&pg=aq&q=a+AND+b&r=c", "<input value=\"a AND b\"> pg=aq"},
      {"req=s&pg=q&q=a", "<input value=\"a\"> pg=q"},
      {"req=s&pg=zz&q=a", "<input value=\"a\"> pg=q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query ? c.query : "(none)");
    CRequestParser request(Server(), CString(c.query ? c.query : ""));
    AHtml page(Server(), c.query ? &request : nullptr);
    page.AddHead();
    EXPECT_EQ(page.TakeText().str(), c.form);
  }
}

TEST(AHtml, InsertedTextsKeepTheirHighBytes) {
  InstallSettings(MakeTemplate({{15, "[\x94]"}}));
  AHtml page(Server(), CString("F\xE1ilte \x80 <BR>"), false);
  EXPECT_STREQ(page.TakeText(), "[F&#225;ilte &#8364; <BR>]");
  EXPECT_STREQ(AHtml::HtmlEscape("<b>\"x\"'&amp;\xE9\x07"),
               "&lt;b&gt;&quot;x&quot;&#39;&amp;amp;&#233;&#65533;");
}

TEST(AHtml, NavigationLinksPages) {
  InstallSettings(MakeTemplate({{11, "\x9c<P \xa2>\x9d\x9e[\xa3]\x9f\xa0<N>\xa1"}}),
                  {{"NumResults", 10}, {"MaxResults", 200}});
  struct Case {
    int matches;
    int first;
    int per;
    int links;
    bool prev;
    bool next;
    const char* bold;
  };
  const Case cases[] = {
      {25, 1, 10, 3, false, true, "[<b>1</b>]"},    {25, 11, 10, 3, true, true, "[<b>2</b>]"},
      {25, 21, 10, 3, true, false, "[<b>3</b>]"},   {5, 1, 10, 0, false, false, ""},
      {1000, 1, 10, 20, false, true, "[<b>1</b>]"}, {1000, 1, 7, 20, false, true, "[<b>1</b>]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.matches) + "/" + std::to_string(c.first));
    SetRegValue(kDispatcherKey, "NumResults", static_cast<uint32_t>(c.per));
    Server().Config().Load();
    CRequestParser request(Server(), "req=s&svc=4&pg=q&q=a+b&stq=30");
    CKEMDecoder decoder(CResult::kLocal, true);
    decoder.DecodeHeader(CString("M=") + std::to_string(c.matches).c_str());
    decoder.DecodeHeader(CString("I=") + std::to_string(c.first).c_str() + " - " +
                         std::to_string(c.first + c.per - 1).c_str());
    std::string nav = AHtml(Server(), &request).BuildNavigation(decoder).str();
    EXPECT_EQ(Count(nav, "["), c.links);
    EXPECT_EQ(nav.find("<P ") != std::string::npos, c.prev);
    EXPECT_EQ(nav.find("<N>") != std::string::npos, c.next);
    if (*c.bold) {
      EXPECT_NE(nav.find(c.bold), std::string::npos);
    }
  }
  // The previous page's link repeats the request with its first result.
  SetRegValue(kDispatcherKey, "NumResults", 10u);
  Server().Config().Load();
  Server().Config().SetPort(7000);
  CRequestParser request(Server(), "req=s&svc=4&pg=q&q=a+b&stq=30");
  CKEMDecoder decoder(CResult::kLocal, true);
  decoder.DecodeHeader("M=50");
  decoder.DecodeHeader("I=31 - 40");
  EXPECT_NE(AHtml(Server(), &request)
                .BuildNavigation(decoder)
                .str()
                .find("<P http://127.0.0.1:7000/?req=s&amp;svc=4&amp;pg=q&amp;q=a+b&amp;stq=20>"),
            std::string::npos);
}

TEST(AHtml, FormatBlockFillsResultPlaceholders) {
  InstallSettings(MakeTemplate({{12, "(extra)"}}));
  Server().Config().SetPort(7000);
  CRequestParser request(Server(), "req=s&svc=4&pg=q&q=x&fmt=n");
  CKEMDecoder decoder(CResult::kLocal, true);
  decoder.DecodeHeader("M=31");
  decoder.DecodeHeader("K=apple");
  decoder.DecodeHeader("c=3");
  decoder.DecodeHeader("u=y");
  decoder.DecodeHeader("K=pie");
  decoder.DecodeHeader("c=1");
  decoder.DecodeHeader("u=y");
  CResult r(CResult::kLocal, 7);
  r.title = "<script>x</script>";
  r.location = std::string(75, 'a');
  r.objectString = "0100000001000000AA";
  r.score = 812;
  AHtml page(Server(), &request);
  struct Case {
    std::string block;
    std::string expected;
  };
  const Case cases[] = {
      {"\x99", "&lt;script&gt;x&lt;/script&gt;"},
      {"\x8f", std::string(75, 'a')},
      {"\x8c|\x97|\x98|\x96", "31|7|  7|812"},
      {"\xa7", "Word Count: apple: 3; pie: 1  "},
      {"a\xa9[\xa8]\xaa"
       "b",
       "ab"},
      {"a\xac"
       "detail\xad"
       "b",
       "ab"},
      {"\x9b", "(extra)"},
      {"\x8d",
       "http://127.0.0.1:7000/"
       "?req=r&amp;rnum=7&amp;svc=4&amp;launch=app&amp;oid=0100000001000000AA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(page.FormatBlock(c.block, decoder, r).str(), c.expected);
  }
  r.location = std::string(76, 'b');
  EXPECT_EQ(page.FormatBlock("\x8f", decoder, r).str(), std::string(75, 'b') + "...");
  r.location = "http://example.com/a b";
  r.browsable = true;
  EXPECT_EQ(
      page.FormatBlock("\x8e", decoder, r).str(),
      "http://127.0.0.1:7000/?req=r&amp;rnum=7&amp;svc=4&amp;url=http%3a%2f%2fexample%2ecom%2fa+b"
      "&amp;q=x&amp;r=&amp;pg=q");
  // Without a request nothing is formatted.
  EXPECT_STREQ(AHtml(Server()).FormatBlock("\x99", decoder, r), "");
}

// A name or text with control bytes (an attachment named with an escape
// sequence and a bell) reaches the page with each shown as U+FFFD.
TEST(AHtml, ControlBytesNeverReachThePage) {
  InstallSettings(MakeTemplate({}));
  CRequestParser request(Server(), "req=s&svc=4&pg=q&q=x");
  CKEMDecoder decoder(CResult::kLocal, true);
  AHtml page(Server(), &request);
  CResult r(CResult::kLocal, 1);
  r.title = "a\x1b]0;owned\x07.pdf";
  r.location = "Mail\\In\x1b[2Jbox";
  r.abstract =
      "tab\tline\r\nnul\x01"
      "del\x7f";
  const std::string bad = "&#65533;";
  EXPECT_EQ(page.FormatBlock("\x99|\x8f|\x90", decoder, r).str(),
            "a" + bad + "]0;owned" + bad + ".pdf|Mail/In" + bad + "[2Jbox|tab\tline\r\nnul" + bad +
                "del" + bad);
}

// Folders of a message store are shown with "/", one between two names;
// file paths (a "\\" may be part of a name) and URLs are shown as stored.
TEST(AHtml, LocationsAreShownWithSlashes) {
  InstallSettings(MakeTemplate({}));
  CRequestParser request(Server(), "req=s&svc=4&pg=q&q=x");
  CKEMDecoder decoder(CResult::kLocal, true);
  AHtml page(Server(), &request);
  const struct {
    const char* location;
    bool browsable;
    const char* shown;
  } kCases[] = {
      {"Mail\\\\Inbox", false, "Mail/Inbox"},
      {"Mail\\Inbox\\Work", false, "Mail/Inbox/Work"},
      {"Mail\\", false, "Mail/"},
      {"/home/ann/odd\\name.txt", false, "/home/ann/odd\\name.txt"},
      {"file:///home/ann/a\\b.html", true, "file:///home/ann/a\\b.html"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.location);
    CResult r(CResult::kLocal, 1);
    r.location = c.location;
    r.browsable = c.browsable;
    EXPECT_EQ(page.FormatBlock("\x8f", decoder, r).str(), c.shown);
  }
}

// Found by the template fuzz target: 0x9B in section 12, 0xAB in section 11,
// or each in the other's section expanded without end.
TEST(AHtml, SelfExpandingPlaceholdersExpandOneLevelOnly) {
  InstallSettings(MakeTemplate({}), {{"NumResults", 10}});
  AHtml::LoadTemplate(Server());  // the file's load first; each case then reads its own
  CRequestParser request(Server(), "req=s&svc=4&pg=q&q=a");
  CKEMDecoder decoder(CResult::kLocal, true);
  decoder.DecodeHeader("M=25");
  decoder.DecodeHeader("I=1 - 10");
  const CResult file(CResult::kLocal, 1);  // not browsable: gets the extra block
  struct Case {
    const char* name;
    std::map<int, std::string> sections;
    std::string entry;       // "<\x9b>"
    std::string navigation;  // "\xab"
  };
  const std::string pages = "(<b>1</b>)(2)(3)";
  const Case cases[] = {
      {"extra in extra", {{12, "[x\x9b]"}}, "<[x]>", ""},
      {"navigation in navigation", {{11, "\x9e(\xa3)\x9f\xab"}}, "<>", pages},
      {"navigation in extra", {{11, "\x9e(\xa3)\x9f"}, {12, "[\xab]"}}, "<[" + pages + "]>", pages},
      {"each in the other",
       {{11, "\x9e(\xa3)\x9f\x9b"}, {12, "[\xab]"}},
       "<[" + pages + "]>",
       pages + "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AHtml::ReadTemplate(Server(), MakeTemplate(c.sections));
    AHtml page(Server(), &request);
    EXPECT_EQ(page.FormatBlock("<\x9b>", decoder, file).str(), c.entry);
    EXPECT_EQ(page.FormatBlock("\xab", decoder, file).str(), c.navigation);
  }
}

TEST(AHtml, ResultFormatChoosesTheEntrySection) {
  InstallSettings(MakeTemplate({{9, "D"}, {10, "C"}}));
  CRequestParser request(Server(), "req=s");
  AHtml page(Server(), &request);
  page.AddResultEntry(CResult(CResult::kLocal, 1));
  page.AddResultEntry(CResult(CResult::kWeb, 2));
  page.AddResultEntry(CResult(CResult::kNews, 3));
  EXPECT_STREQ(page.TakeText(), "DDC");
}

TEST(AHtml, MissingTemplateGivesEmptySections) {
  InstallSettings(MakeTemplate({}));
  std::filesystem::remove(dispatcher_test::AppDir() + "/Template.htm");
  AHtml page(Server(), 310u, true);
  EXPECT_STREQ(page.TakeText(),
               "An unknown error has occurred. <BR>If this error continues, contact Lumora "
               "support.</body></html>\r\n");
}

}  // namespace
