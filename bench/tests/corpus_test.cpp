// The corpus cache round-trips and refuses damage; Windows-1252 text
// reaches the UTF-8 engines as the same characters.
#include "bench/corpus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench {
namespace {

// A fresh name in the temporary folder, so that runs side by side never meet.
std::string TempPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          (std::string("lumora-bench-") + name + "." + std::to_string(std::random_device()())))
      .string();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(Corpus, RoundTripsNamesAndTextWithAnyBytes) {
  const std::string path = TempPath("corpus_roundtrip");
  const std::string text_with_newlines("line one\nline two\n\xE9\x80", 20);
  {
    CorpusWriter out(path);
    out.Add("library/os.html", text_with_newlines);
    out.Add("a b.html", std::string());
    out.Add("x.html", std::string(1, '\0') + "12 34\n");
    out.Close();
  }
  CorpusReader in(path);
  CorpusDoc doc;
  ASSERT_TRUE(in.Next(&doc));
  EXPECT_EQ(doc.name, "library/os.html");
  EXPECT_EQ(doc.text, text_with_newlines);
  ASSERT_TRUE(in.Next(&doc));
  EXPECT_EQ(doc.name, "a b.html");
  EXPECT_EQ(doc.text, "");
  ASSERT_TRUE(in.Next(&doc));
  EXPECT_EQ(doc.text, std::string(1, '\0') + "12 34\n");
  EXPECT_FALSE(in.Next(&doc));
  std::remove(path.c_str());
}

TEST(Corpus, DamagedCacheIsAnErrorNotAShortCorpus) {
  const std::string magic = std::string(kCorpusMagic) + "\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"wrong magic", "lumora-bench-corpus 0\n"},
      {"text cut short", magic + "1 10\nnabc"},
      {"header cut short", magic + "1 "},
      {"length past the cap", magic + "1 99999999999\nn"},
      {"garbage header", magic + "x y\n"},
  };
  const std::string path = TempPath("corpus_damaged");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(path, c.bytes);
    EXPECT_THROW(
        {
          CorpusReader in(path);
          CorpusDoc doc;
          while (in.Next(&doc)) {
          }
        },
        std::runtime_error);
  }
  std::remove(path.c_str());
}

TEST(Corpus, ScaledCorpusRepeatsEveryDocumentUnderADistinctName) {
  const std::string path = TempPath("corpus_scale_in"), scaled = TempPath("corpus_scale_out");
  {
    CorpusWriter out(path);
    out.Add("a.html", "alpha");
    out.Add("b/c.html", "beta");
    out.Close();
  }
  EXPECT_EQ(ScaleCorpus(path, scaled, 3), 6u);
  CorpusReader in(scaled);
  CorpusDoc doc;
  const struct {
    const char* name;
    const char* text;
  } expected[] = {{"a.html", "alpha"},       {"b/c.html", "beta"},
                  {"copy1/a.html", "alpha"}, {"copy1/b/c.html", "beta"},
                  {"copy2/a.html", "alpha"}, {"copy2/b/c.html", "beta"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_TRUE(in.Next(&doc));
    EXPECT_EQ(doc.name, e.name);
    EXPECT_EQ(doc.text, e.text);
  }
  EXPECT_FALSE(in.Next(&doc));
  std::remove(path.c_str());
  std::remove(scaled.c_str());
}

TEST(Corpus, Cp1252ReachesUtf8AsTheSameCharacters) {
  const struct {
    std::string cp1252;
    std::string utf8;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"caf\xE9", "caf\xC3\xA9"},                  // U+00E9
      {"\x80", "\xE2\x82\xAC"},                    // euro sign
      {"\x9F", "\xC5\xB8"},                        // Y with diaeresis
      {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // curly quotes
      {"a\x81"
       "b\x9D",
       "a b "},  // unassigned bytes become a blank
      {"\xA0\xFF", "\xC2\xA0\xC3\xBF"},
  };
  std::string out;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cp1252);
    Cp1252ToUtf8(c.cp1252, &out);
    EXPECT_EQ(out, c.utf8);
  }
}

}  // namespace
}  // namespace bench
