// The converter plug-in's entry points on PDF files written by the tests and
// on committed fixtures (tests/data, remade by make_fixtures.sh).
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "converters/pdf/pdf_layout.h"
#include "converters/pdf/tests/pdf_writer.h"
#include "platform/testing/test_root.h"

extern "C" const char* ExtensionsSupported();
extern "C" int ConvertToText(const char* source, int fd);

namespace pdf {
namespace {

namespace fs = std::filesystem;
using testing::MakePdf;
using testing::PdfContent;
using testing::PdfPageContent;
using testing::ReadBytes;
using testing::WriteBytes;

struct Conversion {
  int result = -1;
  std::string text;
};

// Converts `source` into a file of its own.
Conversion Convert(const std::string& source) {
  static std::atomic<int> n{0};
  const std::string out = lumora::testing::TestRoot() + "/text" + std::to_string(n++) + "-" +
                          std::to_string(getpid()) + ".txt";
  const int fd = open(out.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  Conversion c;
  c.result = ConvertToText(source.c_str(), fd);
  close(fd);
  c.text = ReadBytes(out);
  return c;
}

// Converts `source` with the error stream caught in *errors.
Conversion ConvertCatchingErrors(const std::string& source, std::string* errors) {
  const std::string path = lumora::testing::TestRoot() + "/stderr.txt";
  fflush(stderr);
  const int saved = dup(2);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  dup2(fd, 2);
  close(fd);
  Conversion c = Convert(source);
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  *errors = ReadBytes(path);
  return c;
}

std::string WritePdf(const std::string& path, const PdfContent& content) {
  WriteBytes(path, MakePdf(content));
  return path;
}

PdfContent OnePage(const std::string& title, const std::string& subject, const std::string& word) {
  return PdfContent{title, subject, {PdfPageContent{{{72, 700, word}}}}};
}

TEST(PdfConvert, TwoPagesBecomeLinesParagraphsAndTrailers) {
  EXPECT_STREQ(ExtensionsSupported(), "PDF");
  PdfPageContent first{
      {{72, 700, "Hello caf\xE9"}, {72, 676, "Second"}, {72, 652, "Third"}, {72, 624, "Fourth"}}};
  first.deflate = true;
  const std::string pdf = WritePdf(lumora::testing::TestRoot() + "/q.pdf",
                                   PdfContent{"Quarterly report", "", {first, PdfPageContent{}}});
  const Conversion c = Convert(pdf);
  EXPECT_EQ(c.result, 1);
  EXPECT_EQ(c.text,
            "\n *Pages 1--2 from  Quarterly report*\n Hello  caf\xE9 \n Second \n Third \n\n\n "
            "Fourth \n1\f\n\n2\f\n\n");
}

TEST(PdfConvert, TitleFromTitleSubjectOrSourcePath) {
  // A source path without "/tmp" in it, whatever folder the tests run in:
  // relative to the working folder, its folder's name in UTF-8.
  const std::string under_tmp = lumora::testing::TestRoot();
  fs::create_directories(under_tmp + "/caf\xC3\xA9");
  const fs::path working = fs::current_path();
  fs::current_path(under_tmp);
  const std::string long_title(300, 'T');
  const struct {
    const char* name;
    std::string path;
    PdfContent content;
    std::string title;
  } cases[] = {
      {"Title", under_tmp + "/t.pdf", OnePage("Quarterly report", "Figures", "w"),
       "Quarterly report"},
      {"Subject only", under_tmp + "/s.pdf", OnePage("", "Figures", "w"), "Figures"},
      {"neither: the source path", "caf\xC3\xA9/n.pdf", OnePage("", "", "w"), "caf\xE9/n.pdf"},
      {"neither, under /tmp", under_tmp + "/n.pdf", OnePage("", "", "w"), "Untitled"},
      {"300 characters", under_tmp + "/l.pdf", OnePage(long_title, "", "w"), std::string(255, 'T')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Conversion out = Convert(WritePdf(c.path, c.content));
    EXPECT_EQ(out.result, 1);
    EXPECT_EQ(out.text, PdfHeader(1, 1, c.title) + " w \n1\f\n\n");
  }
  fs::current_path(working);
}

TEST(PdfConvert, UnreadableFilesGiveAnEmptyTextAndSayWhy) {
  const std::string root = lumora::testing::TestRoot();
  WriteBytes(root + "/plain.pdf", "This is no PDF at all.\n");
  WriteBytes(root + "/cut.pdf", MakePdf(OnePage("T", "", "w")).substr(0, 40));
  const std::string cases[] = {root + "/plain.pdf", root + "/cut.pdf",
                               PDF_TEST_DATA "/encrypted.pdf", root + "/missing.pdf"};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    std::string errors;
    const Conversion c = ConvertCatchingErrors(path, &errors);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.text, "");
    EXPECT_NE(errors.find("error opening " + path + "\n"), std::string::npos) << errors;
  }
}

TEST(PdfConvert, FailedWriteIsNoTextVersion) {
  const std::string pdf =
      WritePdf(lumora::testing::TestRoot() + "/r.pdf", OnePage("Title", "", "word"));
  WriteBytes(lumora::testing::TestRoot() + "/readonly.txt", "");
  const int fd = open((lumora::testing::TestRoot() + "/readonly.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(ConvertToText(pdf.c_str(), fd), 0);
  close(fd);
  EXPECT_EQ(ConvertToText(pdf.c_str(), -1), 0);
}

TEST(PdfConvert, ConcurrentConversionsEachGetTheirOwnText) {
  const std::string root = lumora::testing::TestRoot();
  std::vector<std::string> pdfs, texts;
  for (const char* word : {"alpha", "beta", "gamma"}) {
    pdfs.push_back(WritePdf(root + "/" + word + ".pdf", OnePage(word, "", word)));
    texts.push_back(PdfHeader(1, 1, word) + " " + word + " \n1\f\n\n");
  }
  constexpr int kRounds = 20;
  auto run = [&](int which, int* mismatches) {
    for (int i = 0; i < kRounds; ++i) {
      const Conversion c = Convert(pdfs[which]);
      if (c.result != 1 || c.text != texts[which]) ++*mismatches;
    }
  };
  // Another process converts beside two threads of this one.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int mismatches = 0;
    run(2, &mismatches);
    _exit(mismatches == 0 ? 0 : 1);
  }
  int mismatches[2] = {0, 0};
  std::thread first(run, 0, &mismatches[0]);
  std::thread second(run, 1, &mismatches[1]);
  first.join();
  second.join();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

// A PDF as an office suite exports it: the title from its metadata, each
// page's words in reading order before that page's trailer.
TEST(PdfConvert, ExportedOfficeDocumentKeepsTitleAndPageOrder) {
  const Conversion c = Convert(PDF_TEST_DATA "/report.pdf");
  EXPECT_EQ(c.result, 1);
  const std::string header = PdfHeader(1, 2, "Harbour inspection notes");
  ASSERT_EQ(c.text.substr(0, header.size()), header) << c.text;
  // Words split at blanks and line breaks; a page's trailer is its number
  // and a form feed.
  std::vector<std::string> got;
  std::string word;
  for (char ch : c.text.substr(header.size())) {
    if (ch != ' ' && ch != '\n') {
      word += ch;
    } else if (!word.empty()) {
      got.push_back(word);
      word.clear();
    }
  }
  const std::vector<std::string> expected = {
      "Tides", "were",   "checked", "at",    "dawn.", "The", "north",       "pier",
      "needs", "paint.", "1\f",     "Buoys", "carry", "a",   "marlinspike", "hook.",
      "Ropes", "are",    "coiled",  "after", "use.",  "2\f"};
  EXPECT_EQ(got, expected) << c.text;
}

}  // namespace
}  // namespace pdf
