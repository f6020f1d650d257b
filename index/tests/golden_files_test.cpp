// Golden index files: a fixed set of documents (names, times, data and texts
// made by this file alone) is indexed, and every file of the index folder is
// compared byte for byte with its copy under index/tests/golden/. Any change
// to a byte format or to a constant that shapes one (checkpoint budgets and
// word cost, the data-file checkpoint interval, record layout, bucket hash,
// dataset text) fails here.
//
// After a deliberate format change, regenerate the copies and review the diff
// before committing it:
//   LUMORA_UPDATE_GOLDEN=1 build/bin/index_tests --gtest_filter='GoldenFiles.*'
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "index/documents/lms_AddDoc.h"
#include "index/tests/test_util.h"

namespace lumora::idx {
namespace {

namespace fs = std::filesystem;
using testing::NewDir;
using testing::ReadBytes;
using testing::WriteBytes;

// 130 documents: more than the 100 packed steps between two data-file
// checkpoints, and with their time, date and identity words more than the
// ~66 words between two sub-index checkpoints in every bucket.
constexpr int kDocuments = 130;
constexpr int kFirstCommit = 115;
// Long documents past the first 100 packed steps of their data file, at the
// edges: to the next document a step of 16383 locations (packs), of 16384
// (does not), and a document of 16385 locations (the smallest big one).
constexpr int kFirstLong = 106;
constexpr uint32_t kLongSpans[] = {16382, 16383, 16384};
constexpr int32_t kFirstTime = 946684800;  // 2000-01-01 00:00 UTC
constexpr int32_t kTimeStep = 5003;

// Deterministic words: syllable pairs and triples, a few with capitals and
// an accented letter so that folded forms are indexed too.
std::string Text(int doc) {
  static const char* const kSyllables[] = {"ka", "lo", "mi", "nu", "pe", "ri", "so", "ta"};
  uint32_t seed = 2654435761u * static_cast<uint32_t>(doc + 1);
  std::string text;
  for (int i = 0; i < 40; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = seed >> 8;
    std::string w = std::string(kSyllables[r % 8]) + kSyllables[(r / 8) % 8];
    if ((r / 64) % 3 == 0) w += kSyllables[(r / 192) % 8];
    if ((r / 1536) % 11 == 0) w[0] = static_cast<char>(w[0] - 'a' + 'A');
    if ((r / 1536) % 13 == 0) w += "\xe9";
    text += w;
    // A common word in every document, often enough that its postings
    // need sub-index checkpoints of their own.
    text += i % 2 == 0 ? " the " : " ";
  }
  // A word longer than the engine cuts words to.
  if (doc % 10 == 3) text += std::string(140, static_cast<char>('a' + doc % 26));
  return text;
}

std::string Name(int doc) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "/home/user/notes/note-%03d.txt", doc);
  return buf;
}

void AddDocument(LmsContext* ctx, int doc) {
  const std::string name = Name(doc);
  const int32_t time = kFirstTime + doc * kTimeStep;
  ASSERT_EQ(lms_BeginDoc(ctx, name.data(), static_cast<uint32_t>(name.size()), time, 0), kLmsOk);
  const std::string data = "size=" + std::to_string(100 + doc * 37);
  ASSERT_EQ(lms_SetDocData(ctx, data.data(), static_cast<uint16_t>(data.size())), kLmsOk);
  const std::string text = Text(doc);
  uint32_t n = 0;
  ASSERT_EQ(lms_AddWords(ctx, text.data(), static_cast<uint32_t>(text.size()), 0, &n), kLmsOk);
  ASSERT_EQ(lms_AddAttribute(ctx, "Title", 0, 3), kLmsOk);
  if (doc >= kFirstLong && doc < kFirstLong + 3) {
    ASSERT_EQ(lms_AddLiteral(ctx, "tail", kLongSpans[doc - kFirstLong]), kLmsOk);
  }
  ASSERT_EQ(lms_EndDoc(ctx, nullptr), kLmsOk);
}

// The manifest of a folder: one line "name size" per regular file, by name.
std::string Manifest(const std::string& dir) {
  std::vector<std::pair<std::string, uintmax_t>> files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file()) files.emplace_back(e.path().filename().string(), e.file_size());
  std::sort(files.begin(), files.end());
  std::string m;
  for (const auto& [name, size] : files) m += name + " " + std::to_string(size) + "\n";
  return m;
}

// The names of the non-empty files of a manifest.
std::vector<std::string> NonEmpty(const std::string& manifest) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at < manifest.size()) {
    size_t end = manifest.find('\n', at);
    std::string line = manifest.substr(at, end - at);
    size_t blank = line.rfind(' ');
    if (line.substr(blank + 1) != "0") names.push_back(line.substr(0, blank));
    at = end + 1;
  }
  return names;
}

bool Updating() {
  const char* update = std::getenv("LUMORA_UPDATE_GOLDEN");
  return update != nullptr && std::string(update) == "1";
}

// Compares the index folder with its golden copy: the manifest of every file
// with its size ("MANIFEST"), and the bytes of every non-empty file. With
// LUMORA_UPDATE_GOLDEN=1 the copy is rewritten instead.
void ExpectGolden(const std::string& index_dir, const std::string& snapshot) {
  const std::string golden = std::string(LUMORA_INDEX_GOLDEN_DIR) + "/" + snapshot;
  const std::string manifest = Manifest(index_dir);
  if (Updating()) {
    fs::remove_all(golden);
    fs::create_directories(golden);
    WriteBytes(golden + "/MANIFEST", manifest);
    for (const auto& n : NonEmpty(manifest))
      WriteBytes(golden + "/" + n, ReadBytes(index_dir + "/" + n));
    return;
  }
  ASSERT_TRUE(fs::is_regular_file(golden + "/MANIFEST")) << golden;
  EXPECT_EQ(manifest, ReadBytes(golden + "/MANIFEST")) << "files or sizes differ in " << snapshot;
  for (const auto& n : NonEmpty(manifest)) {
    const std::string got = ReadBytes(index_dir + "/" + n);
    const std::string want = ReadBytes(golden + "/" + n);
    if (got == want) continue;
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    ADD_FAILURE() << snapshot << "/" << n << " differs from its golden copy at byte " << at << " ("
                  << got.size() << " bytes now, " << want.size() << " in the copy)";
  }
}

class GoldenFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The dataset's shape comes from these when set; the goldens use the
    // defaults.
    for (const char* v : {"QE4_NTIERS", "QE4_NBUCKETS", "QE4_NDATA"}) unsetenv(v);
    dir_ = NewDir("golden");
    ASSERT_EQ(lms_OpenIndex(dir_, "rw", 6, &ctx_), kLmsOk);
  }
  void TearDown() override { lms_CloseIndex(ctx_); }

  std::string dir_;
  LmsContext* ctx_ = nullptr;
};

// Two commits of new documents and one of deletions, then a compaction that
// squeezes the deleted documents out (location map, rewritten data files).
// The first commit writes more than 100 documents into one data file.
TEST_F(GoldenFiles, CommittedAndCompactedIndexesMatchByteForByte) {
  for (int d = 0; d < kFirstCommit; ++d) ASSERT_NO_FATAL_FAILURE(AddDocument(ctx_, d));
  ASSERT_EQ(lms_Commit(ctx_, 0), kLmsOk);
  for (int d = kFirstCommit; d < kDocuments; ++d) ASSERT_NO_FATAL_FAILURE(AddDocument(ctx_, d));
  ASSERT_EQ(lms_Commit(ctx_, 0), kLmsOk);
  for (int d = 4; d < kDocuments; d += 9) {
    const std::string name = Name(d);
    uint32_t n = 0;
    ASSERT_EQ(lms_DeleteDoc(ctx_, name.data(), static_cast<uint32_t>(name.size()), &n), kLmsOk);
    ASSERT_EQ(n, 1u);
  }
  ASSERT_EQ(lms_Commit(ctx_, 0), kLmsOk);
  ExpectGolden(dir_, "committed");

  int progress = 1;
  for (int step = 0; progress == 1; ++step) {
    ASSERT_LT(step, 100);
    ASSERT_EQ(lms_Compact(ctx_, 2, &progress), kLmsOk);
  }
  ASSERT_EQ(progress, 0);
  ExpectGolden(dir_, "compacted");
  if (Updating()) GTEST_SKIP() << "golden files rewritten under " << LUMORA_INDEX_GOLDEN_DIR;
}

}  // namespace
}  // namespace lumora::idx
