// Tests of the summarizer: how many sentences, and the page it writes.

#include "hub/summary/ASummarizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/summary/OutputStyleZenta.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Write(const std::string& name, const std::string& bytes) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Ten sentences of ten words, the title's words repeated in none.
std::string Body() {
  std::string body;
  for (int i = 0; i < 10; ++i)
    body += "<p>Sentence number " + std::to_string(i) + " talks about things.\n";
  return body;
}

class SummarizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // LUMORA_SUMMARY_ARTIFACT names a folder that keeps the install folder
    // and a sample summary page, for a look in a browser.
    const char* keep = getenv("LUMORA_SUMMARY_ARTIFACT");
    app_ = keep != nullptr ? keep : lumora::testing::TestRoot() + "/app";
    const auto overwrite = fs::copy_options::overwrite_existing | fs::copy_options::recursive;
    fs::create_directories(app_ + "/Images");
    fs::copy(LUMORA_SUMMARY_DATA, app_, overwrite);
    fs::copy(LUMORA_SUMMARY_IMAGES, app_ + "/Images", overwrite);
    SetRegValue(kProductRoot, "AppPath", CString(app_));
    // The data folder exists, as an installed one does: the toolbar
    // program's temporary-file namer, made once a process by whichever test
    // reaches it first, makes its folder inside it or never works.
    const std::string base = lumora::testing::TestRoot() + "/base";
    fs::create_directories(base);
    SetRegValue(kProductRoot, "BasePath", CString(base));
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { shown_.push_back(r.text); });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }

  std::string app_;
  std::vector<std::string> shown_;
};

struct RecordingStyle : OutputStyleAbstract {
  RecordingStyle() : OutputStyleAbstract("", nullptr) {}
  void Begin() override {}
  void WriteSentences(const char*, int c, const xlt_extract*, int t) override {
    count = c;
    total = t;
  }
  void Error(const char* message) override { error = message; }
  void End() override {}
  int count = -1;
  int total = -1;
  std::string error;
};

TEST_F(SummarizerTest, SentenceArithmetic) {
  const std::string titled = Write("titled.htm", "<title>Heading here</title>" + Body());
  const std::string plain = Write("plain.htm", Body());
  struct Case {
    const char* name;
    std::string page;
    int sentences, percent;
    bool bar_settings;  // by percent, with the percent below
    int asked;          // records the style receives
    int printed;        // paragraphs on the page
  } cases[] = {
      {"5 wanted with a title", titled, 5, 0, false, 6, 5},
      {"20 % of 11", titled, 0, 20, false, 3, 2},
      {"percent 0 in the settings reads 1", titled, 0, 0, true, 1, 0},
      {"no title: every record printed", plain, 5, 0, false, 6, 6},
      {"more wanted than there are", titled, 40, 0, false, 11, 10},
      {"100 %", plain, 0, 250, false, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASummarizer summarizer;
    const std::string out = lumora::testing::TestRoot() + "/summary.htm";
    if (c.bar_settings) {
      gZBConfigInfoData.SetAllConfigData(0, 0, 0, 0, 1, 5, c.percent, 0, 0, 0);
      ASSERT_TRUE(summarizer.SummarizeToFile(c.page.c_str(), out.c_str(), true));
    } else {
      ASSERT_TRUE(summarizer.Summarize(c.page.c_str(), c.sentences, c.percent, out.c_str()));
    }
    EXPECT_EQ(c.printed, Count(Read(out), "\n<P>"));
    RecordingStyle style;
    ReadFunctionSourceComplex source;
    ASSERT_TRUE(source.Open(c.page.c_str(), true));
    ASSERT_EQ(0, summarizer.Engine()->Summarize(ReadFunction, &source, 2));
    summarizer.WriteSentences(style);
    EXPECT_EQ(c.asked, style.count);
  }
  EXPECT_TRUE(shown_.empty());
}

TEST_F(SummarizerTest, SetsSentencesOrPercent) {
  ASummarizer s;
  EXPECT_EQ(5, s.Sentences());
  s.SetSentences(-3);
  EXPECT_EQ(1, s.Sentences());
  s.SetPercent(0);
  EXPECT_EQ(0, s.Sentences());
  EXPECT_EQ(1, s.Percent());
  s.SetPercent(140);
  EXPECT_EQ(100, s.Percent());
  s.SetSentences(7);
  EXPECT_EQ(0, s.Percent());
}

// The page around one sentence, byte for byte.
TEST_F(SummarizerTest, WritesThePageBytes) {
  const std::string sentence = "Sun <b>power</b>   is\x01 free\x92s\n\n  now \xe9t\xe9.";
  const std::string page = Write("page.htm", "<title>T</title><p>" + sentence);
  const std::string out_path = lumora::testing::TestRoot() + "/out.htm";
  FILE* out = fopen(out_path.c_str(), "w");
  ASSERT_NE(nullptr, out);
  OutputCharAscii chars(out);
  ReadFunctionSourceComplex source;
  ASSERT_TRUE(source.Open(page.c_str(), true));
  OutputStrZenta writer(&chars, &source);
  OutputStyleZenta style(page.c_str(), &writer);
  style.SetURL("http://example.com/a?q=\"x\"");
  style.SetTitle("<script>alert(1)</script>");
  style.Begin();
  const xlt_extract records[] = {{7, 1, 0}, {19, static_cast<uint32_t>(sentence.size()), 0}};
  style.WriteSentences("in document order", 2, records, 2);
  style.End();
  fclose(out);

  const std::string app = "file://" + app_ + "/";
  const std::string img = app + "Images/";
  const std::string base = "file://" + lumora::testing::TestRoot() + "/base/other/";
  const std::string help =
      "http://127.0.0.1:" + std::to_string(AUseDispatcher().GetPort()) + "/?req=h";
  const std::string want =
      "<HTML>\n<HEAD>\n<TITLE>Lumora Trovix Summary</TITLE>\n"
      "<BASE HREF=\"" +
      app +
      "\">\n</HEAD>\n"
      "<BODY BGCOLOR=#ffffff TEXT=#000000 LINK=#000099 VLINK=#663366 ALINK=ff0000 "
      "onLoad=\"if (top.frames.length != 0) {top.location = self.location}\">\n"
      "<MAP NAME=\"local_banner\">\n"
      "<AREA SHAPE=RECT COORDS=\"460,28,493,51\" HREF=\"" +
      help +
      "\" ALT=\"Help\">\n"
      "<AREA SHAPE=RECT COORDS=\"493,28,543,51\" NOHREF>\n"
      "<AREA SHAPE=RECT COORDS=\"543,28,599,51\" NOHREF>\n"
      "<AREA SHAPE=RECT COORDS=\"0,0,599,51\" NOHREF>\n</MAP>\n"
      "<CENTER><TABLE WIDTH=600 HEIGHT=52 BORDER=0 CELLPADDING=0 CELLSPACING=0><TR><TD>"
      "<IMG SRC=\"" +
      img +
      "lm_summary.gif\" WIDTH=600 HEIGHT=52 BORDER=0 "
      "USEMAP=\"#local_banner\"></TD></TR></TABLE></CENTER>\n"
      "<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR><TD>"
      "<TABLE WIDTH=100% BGCOLOR=#ffffff CELLPADDING=5 CELLSPACING=0 BORDER=0><TR>"
      "<TD ALIGN=CENTER><IMG SRC=\"" +
      img +
      "ad_banner.gif\" BORDER=0 ALIGN=MIDDLE ALT=\"\">"
      "</TD></TR></TABLE></TD></TR></TABLE></CENTER>\n"
      "<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=0 CELLSPACING=0 BORDER=0><TR>"
      "<TD WIDTH=2 BGCOLOR=#ffcc66><BR></TD><TD BGCOLOR=#ffffff>"
      "<TABLE WIDTH=596 HEIGHT=100% BGCOLOR=#ffffff CELLPADDING=4 CELLSPACING=0 BORDER=0><TR>"
      "<TD ALIGN=CENTER VALIGN=MIDDLE>\n"
      "<BR><CENTER><H1><FONT COLOR=#0000FF><A HREF=\"http://example.com/a?q=&quot;x&quot;\">"
      "&lt;script&gt;alert(1)&lt;/script&gt;</A></FONT></H1></CENTER>\n"
      "<TABLE width=90% border=0><TR>\n<TD>\n"
      "\n<P>Sun power is  free\x92s now  t .</P>"
      "</TD></TR>\n</TABLE><BR>\n"
      "</td></tr></table></td><td width=2 bgcolor=#ffcc66><br></td></tr></table></center>\n"
      "<CENTER><TABLE WIDTH=600 BGCOLOR=#ffcc66 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR>"
      "<TD WIDTH=440 ALIGN=LEFT><FONT FACE=\"Arial,Helvetica\" SIZE=-1>"
      "<A HREF=\"" +
      base + "default.htm\">Search</A> | <A HREF=\"" + help +
      "\">Help</A> | "
      "Lumora Trovix | Feedback</FONT></TD><TD WIDTH=160 ALIGN=RIGHT><IMG SRC=\"" +
      img +
      "lumora.gif\" BORDER=0></TD></TR></TABLE></CENTER>\n"
      "<CENTER><TABLE WIDTH=600 CELLPADDING=2 CELLSPACING=0 BORDER=0><TR><TD>"
      "<FONT FACE=\"Arial,Helvetica\" SIZE=-1><A HREF=\"" +
      base +
      "technology_partners.htm\">"
      "Lumora&nbsp;Trovix&nbsp;Technology&nbsp;Partners</A></FONT></TD>"
      "<TD><IMG SRC=\"" +
      img +
      "inso_sml.gif\" BORDER=0 ALT=\"\"></TD>"
      "<TD><IMG SRC=\"" +
      img +
      "inxight_sml.gif\" BORDER=0 ALT=\"\"></TD>"
      "<TD><IMG SRC=\"" +
      img +
      "marimba_sml.gif\" BORDER=0 ALT=\"\"></TD>"
      "<TD><IMG SRC=\"" +
      img +
      "teragram_sml.gif\" BORDER=0 ALT=\"\"></TD>"
      "</TR></TABLE></CENTER>\n\n</BODY>\n</HTML>\n";
  EXPECT_EQ(want, Read(out_path));
}

std::string Heading(const char* title, const char* url) {
  const std::string path = lumora::testing::TestRoot() + "/heading.htm";
  FILE* out = fopen(path.c_str(), "w");
  OutputCharAscii chars(out);
  OutputStrZenta writer(&chars, nullptr);
  OutputStyleZenta style("", &writer);
  style.SetTitle(title);
  style.SetURL(url);
  style.Begin();
  fclose(out);
  const std::string page = Read(path);
  const size_t at = page.find("<BR><CENTER><H1>");
  return at == std::string::npos ? "" : page.substr(at + 16, page.find("</H1>") - at - 16);
}

TEST_F(SummarizerTest, HeadingLinksOnlyWebAndFileAddresses) {
  struct Case {
    const char* title;
    const char* url;
    const char* heading;
  } cases[] = {
      {"Title", "https://example.com/",
       "<FONT COLOR=#0000FF><A HREF=\"https://example.com/\">Title</A></FONT>"},
      {"", "file:///home/u/a&b.htm",
       "<FONT COLOR=#0000FF><A "
       "HREF=\"file:///home/u/a&amp;b.htm\">file:///home/u/a&amp;b.htm</A></FONT>"},
      {"Run", "javascript:alert(1)", "<FONT COLOR=#0000FF>Run</FONT>"},
      {"JAVASCRIPT:x", "", "<FONT COLOR=#0000FF>JAVASCRIPT:x</FONT>"},
      {"http://t.example", "",
       "<FONT COLOR=#0000FF><A HREF=\"http://t.example\">http://t.example</A></FONT>"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.title) + "|" + c.url);
    EXPECT_EQ(c.heading, Heading(c.title, c.url));
  }
  EXPECT_EQ("http://example.com/a b", ASummarizer::HeadingURL("http://example.com/a%20b/").str());
  EXPECT_EQ("http://example.com", ASummarizer::HeadingURL("http://example.com").str());
}

TEST_F(SummarizerTest, ReadsTheTitle) {
  struct Case {
    const char* name;
    std::string page;
    const char* title;
    bool closed;
  } cases[] = {
      {"upper case, split by a tag", "<HTML><TITLE>Split <i>by</i> a tag</TITLE>x\n",
       "Split by a tag", true},
      {"no title", "<p>Body only</p>\n", "", false},
      {"not closed", "<title>Open\n", "Open", false},
      {"title attribute", "<title lang=en>T</title >\n", "T", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CString title;
    EXPECT_EQ(c.closed, ASummarizer::GetTitle(Write("t.htm", c.page).c_str(), title));
    EXPECT_STREQ(c.title, title);
  }
  CString title = "stale";
  EXPECT_FALSE(ASummarizer::GetTitle((lumora::testing::TestRoot() + "/none.htm").c_str(), title));
  EXPECT_STREQ("", title);
}

TEST_F(SummarizerTest, SummarizesAPageFile) {
  const std::string page =
      Write("p.htm", "<title>Wind farms</title><p>Wind farms make power.<p>Rain falls.\n");
  const std::string out = lumora::testing::TestRoot() + "/s.htm";
  ASummarizer summarizer;
  summarizer.SetPageURL(ASummarizer::HeadingURL("http://example.com/wind/"));
  ASSERT_TRUE(summarizer.Summarize(page.c_str(), 1, 0, out.c_str()));
  const std::string text = Read(out);
  EXPECT_NE(std::string::npos, text.find("<A HREF=\"http://example.com/wind\">Wind farms</A>"));
  EXPECT_NE(std::string::npos, text.find("\n<P>Wind farms make power.</P></TD>"));
  // A page without sentences still gets its frame, with the error line.
  ASSERT_TRUE(
      summarizer.Summarize(Write("e.htm", "<script>x.</script>").c_str(), 1, 0, out.c_str()));
  EXPECT_NE(std::string::npos,
            Read(out).find("<H3><P>The summarizer did not detect any sentences.  This could not be "
                           "summarized.</P></H3>"));
  EXPECT_TRUE(shown_.empty());

  if (getenv("LUMORA_SUMMARY_ARTIFACT") != nullptr) {
    const std::string sample =
        Write("sample.htm",
              "<html><head><title>Wind power in the valley</title></head><body>\n"
              "<h1>Wind power</h1><p>The valley's new wind farm opened in <b>May</b>. Its forty "
              "turbines make power for twelve thousand homes.\n<p>Wind power costs less each year. "
              "Farmers lease their fields to the wind farm and keep grazing sheep under the "
              "turbines.\n<p>Some neighbours worry about noise.   The company measured the noise "
              "at every house!\n<p>A second wind farm is planned for the hills. Wind power now "
              "gives the valley a third of its power.\n<script>var x = 'not text.';</script>"
              "</body></html>\n");
    summarizer.SetPageURL("http://news.example/valley/wind.html");
    ASSERT_TRUE(summarizer.Summarize(sample.c_str(), 4, 0, (app_ + "/summary-page.htm").c_str()));
  }
}

TEST_F(SummarizerTest, FailuresShow501) {
  const std::string page = Write("p.htm", "<p>Some text here.\n");
  const std::string out = lumora::testing::TestRoot() + "/s.htm";
  {
    // An output file that cannot be made: nothing written anywhere.
    ASummarizer summarizer;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(summarizer.Summarize(page.c_str(), 3, 0,
                                      (lumora::testing::TestRoot() + "/no/dir/s.htm").c_str()));
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_FALSE(summarizer.Summarize("", 3, 0, out.c_str()));
  }
  fs::remove(app_ + "/english.is");
  ASummarizer summarizer;
  EXPECT_FALSE(summarizer.Summarize(page.c_str(), 3, 0, out.c_str()));
  ASSERT_NE(nullptr, summarizer.Engine());
  EXPECT_STREQ("xlt_make_fsm (stemmer)", summarizer.Engine()->FailedStep());
  EXPECT_EQ(app_ + "/english.is", summarizer.Engine()->FailedArgument().str());
  EXPECT_FALSE(fs::exists(out));
  CStringArray phrases;
  EXPECT_EQ(0, summarizer.GetKeyPhrases(page.c_str(), 1, phrases));
  const std::vector<std::string> want(4, "This could not be summarized.");
  EXPECT_EQ(want, shown_);
}

TEST_F(SummarizerTest, KeyPhrasesOfAPage) {
  const std::string page = Write(
      "p.htm", "<title>Solar panels</title><p>Solar panels work well. Cheap solar panels sell.\n");
  ASummarizer summarizer;
  CStringArray phrases;
  ASSERT_EQ(1, summarizer.GetKeyPhrases(page.c_str(), 1, phrases));
  EXPECT_STREQ("solar panels", phrases[0]);
  // A wanted number from the settings is bounded before it sizes a buffer.
  EXPECT_LT(3, summarizer.GetKeyPhrases(page.c_str(), 0x7fffffff, phrases));
  EXPECT_EQ(0, summarizer.GetKeyPhrases("", 1, phrases));
  EXPECT_EQ(0,
            summarizer.GetKeyPhrases((lumora::testing::TestRoot() + "/none").c_str(), 1, phrases));
}

}  // namespace
