// A --crawl that cannot finish says so. The disk of the index folder full
// (below the floor when the crawl starts, or filling while it runs) ends
// it with kExitDiskFull and a message naming the folder; the index checks
// clean and keeps all it held before. A converter lost on a document is
// replaced and the document tried once more; one lost twice is logged and
// ends the crawl with kExitDocumentsFailed, the other documents indexed.
// A crawl that dies on an object (a fault the test build injects) is
// survived: the next crawl passes over that object, or the rest of its root
// when the agent died looking for the object after one.
//
// The full disks are small tmpfs file systems mounted for the test (the
// tests skip where mounting is not allowed).
#include <signal.h>
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "converters/quill/QuillBlock.h"
#include "index/core/idxcheck.h"
#include "index/idx_api.h"
#include "indexer/brindo_app.h"
#include "indexer/indexer_settings.h"
#include "indexer/tests/indexer_on_root.h"
#include "indexer/tests/scoped_env.h"
#include "platform/files/diskspace.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/unique_handle.h"
#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using lumora::testing::Eventually;
using lumora::testing::RunToEnd;
using lumora::testing::TestRoot;

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Matches of a word in the index, through the index library.
int32_t Matches(const std::string& folder, const std::string& word) {
  int32_t matches = 0, results = 0, terms = 0;
  IdxSearchHandle search = nullptr;
  const IDXSTATUS rc =
      IdxStartSearch(folder.c_str(), word.c_str(), "", &matches, &results, &terms, &search);
  if (search != nullptr) IdxEndSearch(search);
  if (rc == IDX_E_NO_DATASET) return 0;
  return rc == IDX_OK ? matches : -1;
}

// One --crawl to its end: its exit code and what it said.
int CrawlToEnd(std::string* output) {
  static int n = 0;
  lumora::testing::Program crawl({"TIV_BRINDO", "--crawl"},
                                 TestRoot() + "/crawl" + std::to_string(n++) + ".txt");
  if (!crawl.started()) return -2;
  const int code = crawl.Wait(180000);
  *output = crawl.Output();
  return code;
}

std::string ReadLog() {
  CString base;
  GetRegValue(kProductRoot, "BasePath", base);
  return lumora::testing::ReadWholeFile(base.str() + "/logs/TIV_BRINDO.LOG");
}

// A tmpfs of `bytes` mounted on a folder of the test root for the test's
// length.
class ScopedTmpfs {
 public:
  explicit ScopedTmpfs(uint64_t bytes) : path_(TestRoot() + "/disk") {
    fs::create_directories(path_);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& path() const { return path_; }

  // Fills the file system until about `keep` bytes stay free.
  void FillLeaving(uint64_t keep) {
    uint64_t free_bytes = 0;
    ASSERT_TRUE(lumora::FreeBytesAvailable(path_, &free_bytes));
    ASSERT_GT(free_bytes, keep);
    std::ofstream out(path_ + "/filler", std::ios::binary | std::ios::app);
    const std::string chunk(4096, 'f');
    for (uint64_t left = free_bytes - keep; left >= chunk.size(); left -= chunk.size()) {
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  }
  void Unfill() { fs::remove(path_ + "/filler"); }

 private:
  std::string path_;
  bool mounted_ = false;
};

class CrawlFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(lumora::testing::SetUpIndexerRoot({}));
    docs_ = fs::canonical(TestRoot() + "/docs").string();
  }

  // Files named <prefix>N.txt, each holding `word` and its number.
  void WriteSet(const std::string& prefix, const std::string& word, int n) {
    for (int i = 0; i < n; ++i) {
      WriteFile(docs_ + "/" + prefix + "/" + prefix + std::to_string(i) + ".txt",
                "set words " + word + " " + std::to_string(i) + "\n");
    }
  }

  std::string docs_;
};

TEST_F(CrawlFaultsTest, FullDiskEndsTheCrawlNamingTheIndexFolderAndKeepsTheIndex) {
  struct Case {
    const char* what;
    uint64_t keep;      // free bytes left before the second crawl
    int words_per_doc;  // of distinct words, in each of the second set's files
  };
  // Below the floor the crawl ends at once. Just above it the second set's
  // words need more than is left: an index write finds the disk full
  // during the crawl.
  static const Case kCases[] = {
      {"below the floor at the start", 2u << 20, 1},
      {"filling during the crawl", kDiskFloorBytes + (256u << 10), 2000},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ScopedTmpfs disk(24u << 20);
    if (!disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string index = disk.path() + "/index-" + std::to_string(&c - kCases);
    indexer::SetIndexDirectoryValue(index);
    WriteSet("a", "keptword", 20);
    std::string output;
    ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &output), kExitOk) << output;
    ASSERT_EQ(Matches(index, "keptword"), 20);

    for (int i = 0; i < 300; ++i) {
      std::string text = "fresh words lateword ";
      for (int w = 0; w < c.words_per_doc; ++w) {
        text += "w" + std::to_string(i) + "x" + std::to_string(w) + " ";
      }
      WriteFile(docs_ + "/b/b" + std::to_string(i) + ".txt", text + "\n");
    }
    disk.FillLeaving(c.keep);
    ASSERT_EQ(CrawlToEnd(&output), kExitDiskFull) << output;
    EXPECT_NE(output.find("The disk of the index folder " + index + " is full"), std::string::npos)
        << output;
    EXPECT_EQ(output.find("Crawl complete"), std::string::npos) << output;
    std::string report;
    EXPECT_EQ(lumora::idx::qe4_check(index, &report), 0) << report;
    EXPECT_EQ(Matches(index, "keptword"), 20) << output;

    // With room again the next crawl completes the index.
    disk.Unfill();
    ASSERT_EQ(RunToEnd({"TIV_BRINDO", "--crawl"}, &output), kExitOk) << output;
    EXPECT_EQ(Matches(index, "lateword"), 300) << output;
    EXPECT_EQ(lumora::idx::qe4_check(index, &report), 0) << report;
    fs::remove_all(docs_ + "/a");
    fs::remove_all(docs_ + "/b");
  }
}

// Stops each converter of this test's root in turn and looks at its block:
// a READ sent, the last answer "more text follows" and `marker` in the
// text mean that the converter holds that document with text still to
// come. Such a converter is killed (at most `kills` of them); others go on.
// The kill after the first may meet the new converter before it has
// opened the document again: either way its retry is lost.
int KillWhileHolding(const std::string& marker, int kills, lumora::testing::Program& crawl) {
  lumora::UniqueView view;
  EXPECT_TRUE(Eventually([&] {
    view = lumora::MapNamedBlock(quill::kBlockName, FILE_MAP_READ, quill::kBlockSize);
    return bool(view);
  }));
  if (!view) return 0;
  const uint8_t* block = view.get();
  std::set<pid_t> killed;
  Eventually([&] {
    for (pid_t pid : lumora::FindProcessesByName("TIV_QUILL")) {
      if (killed.count(pid) != 0 || ::kill(pid, SIGSTOP) != 0) continue;
      const std::string text(reinterpret_cast<const char*>(block + quill::kDataOffset), 4096);
      if (quill::GetWord(block, quill::kCommandOffset) == quill::kQuillRead &&
          quill::GetWord(block, quill::kWord2Offset) == quill::kStatusOk &&
          text.find(marker) != std::string::npos) {
        ::kill(pid, SIGKILL);
        killed.insert(pid);
      } else {
        ::kill(pid, SIGCONT);
      }
    }
    return static_cast<int>(killed.size()) == kills || crawl.Wait(0) >= 0;
  });
  return static_cast<int>(killed.size());
}

TEST_F(CrawlFaultsTest, ConverterLostOnADocumentIsTriedOnceMoreThenCountedFailed) {
  struct Case {
    int kills;
    int exit_code;
    int big_found;
    const char* report;
  };
  static const Case kCases[] = {
      {1, kExitOk, 1, "Crawl complete: 21 documents"},
      {2, kExitDocumentsFailed, 0, "1 documents could not be indexed"},
  };
  // Many blocks of text, so that the converter holds it for a while.
  std::string big;
  for (int i = 0; big.size() < (6u << 20); ++i) big += "holdmarkword " + std::to_string(i) + "\n";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.kills);
    fs::remove_all(docs_);
    WriteSet("s", "smallword", 20);
    WriteFile(docs_ + "/big.txt", big);
    indexer::SetIndexDirectoryValue(TestRoot() + "/index" + std::to_string(c.kills));
    lumora::testing::Program crawl({"TIV_BRINDO", "--crawl"}, TestRoot() + "/crawl.txt");
    ASSERT_TRUE(crawl.started());
    EXPECT_EQ(KillWhileHolding("holdmarkword", c.kills, crawl), c.kills) << crawl.Output();
    EXPECT_EQ(crawl.Wait(120000), c.exit_code) << crawl.Output();
    EXPECT_NE(crawl.Output().find(c.report), std::string::npos) << crawl.Output();
    const std::string index = indexer::GetIndexDirectory();
    EXPECT_EQ(Matches(index, "holdmarkword"), c.big_found);
    EXPECT_EQ(Matches(index, "smallword"), 20);
    std::string report;
    EXPECT_EQ(lumora::idx::qe4_check(index, &report), 0) << report;
    const std::string log = ReadLog();
    EXPECT_NE(log.find("The converter was lost on " + docs_ + "/big.txt; trying it once more"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Document failed: the converter was lost on " + docs_ + "/big.txt twice") !=
                  std::string::npos,
              c.kills == 2)
        << log;
  }
}

using brindo::testing::ScopedEnv;

TEST_F(CrawlFaultsTest, ACrawlThatDiedOnAnObjectPassesOverItUntilItChanges) {
  struct Case {
    const char* variable;  // the test build's fault
    const char* passed;    // what the next crawl's log names
    int bad_found;         // matches of the bad document after it
  };
  const std::string bad = docs_ + "/bad.txt";
  const std::string object = "Passed over " + bad + " of agent xx";
  const std::string rest = " after " + bad + ": a crawl ended there before";
  const Case cases[] = {
      {"LUMORA_CRAWL_ABORT_ON", object.c_str(), 0},
      {"LUMORA_CRAWL_ABORT_AFTER", rest.c_str(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    fs::remove_all(docs_);
    WriteSet("s", "goodword", 10);
    WriteFile(bad, "badword\n");
    indexer::SetIndexDirectoryValue(TestRoot() + "/index-" + c.variable);
    const std::string index = indexer::GetIndexDirectory();
    std::string output;
    {
      ScopedEnv fault(c.variable, "bad.txt");
      // Dies as a reader's abort would, and again only when not guarded.
      EXPECT_EQ(CrawlToEnd(&output), 128 + SIGABRT) << output;
      EXPECT_EQ(CrawlToEnd(&output), kExitDocumentsFailed) << output;
      EXPECT_NE(output.find("1 documents could not be indexed"), std::string::npos) << output;
      EXPECT_EQ(Matches(index, "badword"), c.bad_found);
      if (c.bad_found == 0) {
        EXPECT_EQ(Matches(index, "goodword"), 10);
      }
      const std::string log = ReadLog();
      EXPECT_NE(log.find("The last crawl ended while it had "), std::string::npos) << log;
      EXPECT_NE(log.find(c.passed), std::string::npos) << log;
      // Passed over again while nothing changed.
      EXPECT_EQ(CrawlToEnd(&output), kExitDocumentsFailed) << output;
    }
    // Changed, it is tried again.
    fs::last_write_time(bad, fs::last_write_time(bad) + std::chrono::seconds(5));
    EXPECT_EQ(CrawlToEnd(&output), kExitOk) << output;
    EXPECT_EQ(Matches(index, "badword"), 1);
    EXPECT_EQ(Matches(index, "goodword"), 10);
    EXPECT_NE(ReadLog().find("it changed since a crawl ended there"), std::string::npos);
    std::string report;
    EXPECT_EQ(lumora::idx::qe4_check(index, &report), 0) << report;
  }
}

}  // namespace
}  // namespace brindo
