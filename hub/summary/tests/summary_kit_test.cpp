// Tests of the summary kit: set-up, sentences, the picked sentences and stemming.

#include "hub/summary/summary_kit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hub/summary/ASummaryEngine.h"
#include "hub/summary/read_sources.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;

// The shipped data files, copied into the test's root.
std::string DataDir() {
  const std::string dir = lumora::testing::TestRoot() + "/kit/";
  if (!fs::exists(dir)) fs::copy(LUMORA_SUMMARY_DATA, dir);
  return dir;
}

std::string Write(const std::string& name, const std::string& bytes) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct Files {
  std::string stemmer, dictionary, tokenizer, summary, phrases;
};

Files Shipped() {
  const std::string d = DataDir();
  return {d + "english.is", d + "summary.dct", d + "english.tok", d + "english.sum",
          d + "english.drp"};
}

std::unique_ptr<ASummaryEngine> Make(const Files& f) {
  return std::make_unique<ASummaryEngine>(f.stemmer.c_str(), f.dictionary.c_str(),
                                          f.tokenizer.c_str(), f.summary.c_str(), f.phrases.c_str(),
                                          0);
}

// Summarizes `page`; the text of each extracted sentence, up to n.
std::vector<std::string> Sentences(ASummaryEngine& engine, const std::string& page, int n,
                                   int* total = nullptr) {
  const std::string path = Write("page.htm", page);
  ReadFunctionSourceComplex source;
  EXPECT_TRUE(source.Open(path.c_str(), true));
  EXPECT_EQ(0, engine.Summarize(ReadFunction, &source, 2));
  if (total != nullptr) *total = engine.SentenceCount();
  std::vector<xlt_extract> records(n);
  const int count = engine.ExtractSentences(records.data(), n);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(page.substr(records[i].offset, records[i].length));
  return out;
}

TEST(SummaryKitTest, SetUpRecordsTheFailingStep) {
  const Files good = Shipped();
  const std::string absent = lumora::testing::TestRoot() + "/absent";
  struct Case {
    const char* name;
    Files files;
    const char* step;
    std::string argument;
    int code;
  } cases[] = {
      {"all there", good, "", "", 0},
      {"no dictionary named",
       {good.stemmer, "", good.tokenizer, good.summary, good.phrases},
       "",
       "",
       0},
      {"missing stemmer",
       {absent + ".is", good.dictionary, good.tokenizer, good.summary, good.phrases},
       "xlt_make_fsm (stemmer)",
       absent + ".is",
       XLT_ERR_FILE_OPEN},
      {"missing dictionary",
       {good.stemmer, absent + ".dct", good.tokenizer, good.summary, good.phrases},
       "xlt_load_entries",
       absent + ".dct",
       -XLT_ERR_FILE_OPEN},
      {"missing tokenizer",
       {good.stemmer, good.dictionary, absent + ".tok", good.summary, good.phrases},
       "xlt_make_fsm (tokenizer)",
       absent + ".tok",
       XLT_ERR_FILE_OPEN},
      {"stemmer file as tokenizer",
       {good.stemmer, good.dictionary, good.stemmer, good.summary, good.phrases},
       "xlt_make_tokenizer",
       "",
       XLT_ERR_ARGUMENT},
      {"missing summary data",
       {good.stemmer, good.dictionary, good.tokenizer, absent + ".sum", good.phrases},
       "xlt_make_summarizer",
       absent + ".sum",
       XLT_ERR_FILE_OPEN},
      {"missing phrase data",
       {good.stemmer, good.dictionary, good.tokenizer, good.summary, absent + ".drp"},
       "xlt_make_summarizer",
       good.summary,
       XLT_ERR_FILE_OPEN},
      {"wrong kind of file",
       {good.stemmer, good.dictionary, good.tokenizer, good.phrases, good.phrases},
       "xlt_make_summarizer",
       good.phrases,
       XLT_ERR_FILE_FORMAT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = Make(c.files);
    EXPECT_EQ(c.code == 0, engine->IsReady());
    EXPECT_STREQ(c.step, engine->FailedStep());
    EXPECT_EQ(c.argument, engine->FailedArgument().str());
    EXPECT_EQ(c.code, engine->ErrorCode());
  }
  auto engine = Make(good);
  EXPECT_EQ("A data file could not be opened.", engine->ErrorText(XLT_ERR_FILE_OPEN).str());
  // Not ready: every call fails, none reaches the kit.
  auto broken = Make({absent, "", "", "", ""});
  EXPECT_NE(0, broken->Summarize(ReadFunction, nullptr, 2));
  EXPECT_GT(0, broken->SentenceCount());
  CStringArray phrases;
  EXPECT_GT(0, broken->ExtractKeyPhrases(3, phrases));
}

TEST(SummaryKitTest, FindsSentencesOverTheRawBytes) {
  auto engine = Make(Shipped());
  ASSERT_TRUE(engine->IsReady());
  const std::string page =
      "<html><head><TITLE>Solar <b>power</b> notes</TITLE>\n"
      "<style>p { color: red. }</style><script>var x = \"Hi. There.\";</script></head>\n"
      "<body><p>Solar panels turn light into power. Dr. Smith said so!<br>Is it cheap?\n"
      "<!-- hidden. text --> Panels last   long<i>.</i> Next line\n"
      "<div>Last words without a stop</div> 3.5 is a number.</body></html>";
  int total = 0;
  const std::vector<std::string> want = {
      "Solar <b>power</b> notes",  "Solar panels turn light into power.",
      "Dr. Smith said so!",        "Is it cheap?",
      "Panels last   long<i>.",    "Next line",
      "Last words without a stop", "3.5 is a number.",
  };
  EXPECT_EQ(want, Sentences(*engine, page, 20, &total));
  EXPECT_EQ(8, total);
  // Without a title nothing is sentence 0 but the first sentence.
  EXPECT_EQ(std::vector<std::string>{"One."}, Sentences(*engine, "<p>One.", 5, &total));
  EXPECT_EQ(1, total);
  // The title sentence is there whenever the title reader finds a title:
  // text without words, a title not closed, a tag name that begins with
  // "title".
  EXPECT_EQ((std::vector<std::string>{"--", "First one.", "Second one."}),
            Sentences(*engine, "<title> -- </title><p>First one. Second one.", 5));
  EXPECT_EQ((std::vector<std::string>{"Late", "Hello world."}),
            Sentences(*engine, "<p>Hello world. <title>Late\n", 5));
  EXPECT_EQ((std::vector<std::string>{"Bar", "Text."}),
            Sentences(*engine, "<titlebar>Bar<x/title>Text.", 5));
  EXPECT_EQ((std::vector<std::string>{"Text."}),
            Sentences(*engine, "<title><b></b></title>Text.", 5));
  EXPECT_TRUE(Sentences(*engine, "<script>x. y.</script>", 5, &total).empty());
  EXPECT_EQ(0, total);
}

TEST(SummaryKitTest, PicksTheTitleThenTheBestInDocumentOrder) {
  auto engine = Make(Shipped());
  const std::string page =
      "Alpha beta gamma. Alpha beta delta. Zeta eta theta. Alpha beta gamma later.";
  // Mean stem counts: 8/3, 7/3, 1, 9/4.
  EXPECT_EQ((std::vector<std::string>{"Alpha beta gamma.", "Alpha beta delta."}),
            Sentences(*engine, page, 2));
  EXPECT_EQ((std::vector<std::string>{"Alpha beta gamma.", "Alpha beta delta.",
                                      "Alpha beta gamma later."}),
            Sentences(*engine, page, 3));
  // Equal scores: the earlier; the title comes first whatever its score.
  EXPECT_EQ((std::vector<std::string>{"Rare", "Xx yy."}),
            Sentences(*engine, "<title>Rare</title>Xx yy. Zz ww. Qq rr.", 2));
  // Stems: "panels" and "panel" count together (3/2 against 1 for the
  // first); stop words count for nothing.
  EXPECT_EQ((std::vector<std::string>{"One panel."}),
            Sentences(*engine, "Other words here. One panel. Panels matter.", 1));
}

TEST(SummaryKitTest, StemsBySuffixRules) {
  auto engine = Make(Shipped());
  auto stemmer = xlt_make_fsm(Shipped().stemmer.c_str());
  ASSERT_EQ(0, xlt_object_error_code(stemmer));
  struct Case {
    const char* word;
    const char* stem;
  } cases[] = {{"panels", "panel"}, {"studies", "study"}, {"classes", "class"},
               {"Running", "runn"}, {"bus", "bus"},       {"is", "is"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    char out[64];
    const int len = xlt_lookup_with_transduction(stemmer, 1000, c.word, out, 7, sizeof out, 0, 0);
    EXPECT_EQ(static_cast<int>(strlen(c.stem)), len);
    EXPECT_STREQ(c.stem, out);
  }
  char tiny[4];
  EXPECT_EQ(3, xlt_lookup_with_transduction(stemmer, 1000, "classes", tiny, 7, sizeof tiny, 0, 0));
  EXPECT_STREQ("cla", tiny);
  EXPECT_GT(0, xlt_lookup_with_transduction(stemmer, 1000, "word", tiny, 3, sizeof tiny, 0, 0));
  xlt_free_fsm(stemmer);
}

TEST(SummaryKitTest, KeyPhrasesByCountThenLengthWithinTheBuffer) {
  auto engine = Make(Shipped());
  Sentences(*engine, "Solar panels work. Solar panels last. Cheap solar panels sell. He said so.",
            1);
  CStringArray phrases;
  ASSERT_EQ(5, engine->ExtractKeyPhrases(5, phrases));
  const char* want[] = {"solar panels", "solar panels work", "solar panels last",
                        "cheap solar panels", "solar panels sell"};
  for (int i = 0; i < 5; ++i) EXPECT_STREQ(want[i], phrases[i]);

  // The kit never writes past the buffer it is given: 12 bytes fit in 20,
  // the next 17 do not.
  const Files f = Shipped();
  xlt_fsm* stemmer = xlt_make_fsm(f.stemmer.c_str());
  xlt_fsm* machine = xlt_make_fsm(f.tokenizer.c_str());
  xlt_tokenizer* tokenizer = xlt_make_tokenizer(machine, 0, nullptr);
  int error = -1;
  xlt_summarizer* summarizer = xlt_make_summarizer(
      [](xlt_fsm* a, const char* b, char* c, int d) {
        return xlt_lookup_with_transduction(a, 1 << 30, b, c, 7, d, 0, 0);
      },
      stemmer, f.summary.c_str(), f.phrases.c_str(), 0, &error);
  ASSERT_EQ(0, error);
  ReadFunctionSourceComplex source;
  ASSERT_TRUE(source.Open(Write("p.htm", "Solar panels work. Solar panels last.").c_str(), true));
  ASSERT_EQ(0, xlt_summarize(summarizer, tokenizer, ReadFunction, &source, 2, 0));
  char buffer[40];
  memset(buffer, '#', sizeof buffer);
  xlt_extract records[5];
  ASSERT_EQ(1, xlt_extract_keyphrases(summarizer, buffer, 20, records, 5));
  EXPECT_EQ(0u, records[0].offset);
  EXPECT_EQ(12u, records[0].length);
  EXPECT_EQ(2u, records[0].score);
  EXPECT_EQ(std::string("solar panels") + std::string(28, '#'), std::string(buffer, 40));
  EXPECT_EQ(0, xlt_extract_keyphrases(summarizer, buffer, 0, records, 5));
  EXPECT_GT(0, xlt_extract_keyphrases(summarizer, nullptr, 20, records, 5));
  xlt_free_summarizer(summarizer);
  xlt_free_tokenizer(tokenizer);
  xlt_free_fsm(machine);
  xlt_free_fsm(stemmer);
}

}  // namespace
