// The crawl guard's two records: the worked bytes of an entry, and every
// truncation or out-of-bound length refused; an object a crashed crawl left
// in hand is passed over until its time or its agent changes, one a killed
// crawl left is tried again.
#include "indexer/crawl_guard.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kit/kit.h"
#include "platform/testing/io_counts.h"
#include "platform/testing/stack_overflow.h"
#include "platform/testing/test_root.h"

namespace indexer {
namespace {

GuardEntry Entry(GuardEntry::What what, const std::string& handle) {
  GuardEntry e;
  e.what = what;
  e.agent_type = 7;
  e.agent_stamp = 0x01020304;
  e.doc_time = 99;
  e.root = "R";
  e.handle = handle;
  return e;
}

TEST(CrawlGuardTest, RecordsDecodeTheirWorkedBytesAndRefuseTruncationAndBadLengths) {
  const GuardEntry e = Entry(GuardEntry::kObject, std::string("/d/a\0", 5));
  const std::string in_hand = EncodeInHand(&e);
  const std::string worked(
      "LLCH"
      "\0\0\0\0"
      "\x01\0\0\0"
      "\x07\0\0\0"
      "\x04\x03\x02\x01"
      "\x63\0\0\0"
      "\x01\0\0\0R"
      "\x05\0\0\0/d/a\0",
      8 + 16 + 5 + 9);
  ASSERT_EQ(in_hand, worked);
  GuardEntry back;
  bool held = false, crashed = true;
  ASSERT_TRUE(DecodeInHand(in_hand, &back, &held, &crashed));
  EXPECT_TRUE(held);
  EXPECT_FALSE(crashed);
  EXPECT_TRUE(back.SamePlace(e));
  EXPECT_EQ(back.doc_time, 99u);
  // What a longer entry left behind is not read.
  ASSERT_TRUE(DecodeInHand(in_hand + "stale", &back, &held, &crashed));
  ASSERT_TRUE(DecodeInHand(EncodeInHand(nullptr) + in_hand.substr(4), &back, &held, &crashed));
  EXPECT_FALSE(held);

  for (size_t n = 0; n < in_hand.size(); ++n) {
    SCOPED_TRACE(n);
    EXPECT_FALSE(DecodeInHand(in_hand.substr(0, n), &back, &held, &crashed));
  }
  struct Case {
    const char* what;
    size_t at;  // a word of the record replaced
    uint32_t value;
  };
  const Case kCases[] = {
      {"another magic", 0, 0x12345678},
      {"another crash mark", 4, 1},
      {"another kind", 8, 4},
      {"root too long", 24, kMaxRootBytes + 1},
      {"root past the end", 24, 2},
      {"handle past the end", 29, 6},
      {"handle too long", 29, kMaxGuardHandleBytes + 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bad = in_hand;
    for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<char>(c.value >> (8 * i));
    EXPECT_FALSE(DecodeInHand(bad, &back, &held, &crashed));
  }

  const std::vector<GuardEntry> list = {e, Entry(GuardEntry::kFinding, "")};
  std::vector<GuardEntry> read;
  const std::string bytes = EncodePassOver(list);
  ASSERT_TRUE(DecodePassOver(bytes, &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[1].SamePlace(list[1]));
  EXPECT_FALSE(DecodePassOver(bytes + "x", &read));
  EXPECT_FALSE(DecodePassOver(bytes.substr(0, bytes.size() - 1), &read));
  std::string many = EncodePassOver({});
  many[4] = static_cast<char>(kMaxPassOver + 1);
  EXPECT_FALSE(DecodePassOver(many, &read));
}

// What a crawl that died left in its folder.
void LeaveInHand(const std::string& folder, const GuardEntry& e, bool crashed) {
  std::string bytes = EncodeInHand(&e);
  if (crashed) bytes.replace(4, 4, "DEAD");
  ASSERT_TRUE(lumora::MakeDirs(folder));
  ASSERT_TRUE(lumora::ReplaceFileContents(folder + "/" + kInHandFile, bytes));
}

TEST(CrawlGuardTest, AnObjectLeftInHandIsPassedOverUntilItOrItsAgentChanges) {
  const std::string folder = lumora::testing::TestRoot() + "/guard";
  const GuardEntry e = Entry(GuardEntry::kObject, "/d/a");
  {
    // A guard that ends clears its hand.
    CrawlGuard ended(folder);
    ended.Hold(e);
  }
  EXPECT_FALSE(CrawlGuard(folder).PassOver(e));
  // A crawl ended from outside did not crash on its object.
  LeaveInHand(folder, e, false);
  EXPECT_FALSE(CrawlGuard(folder).PassOver(e));
  struct Case {
    const char* what;
    uint32_t doc_time, stamp;
    bool passed;
  };
  const Case kCases[] = {
      {"unchanged", 99, 0x01020304, true},
      {"object changed", 100, 0x01020304, false},
      {"agent changed", 99, 0x01020305, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LeaveInHand(folder, e, true);
    GuardEntry now = e;
    now.doc_time = c.doc_time;
    now.agent_stamp = c.stamp;
    {
      CrawlGuard guard(folder);
      EXPECT_EQ(guard.PassOver(now), c.passed);
      EXPECT_EQ(guard.passed_over(), c.passed ? 1u : 0u);
      EXPECT_FALSE(guard.PassOver(Entry(GuardEntry::kFinding, "/d/a")));
    }
    // Kept while unchanged; a changed one is tried and then forgotten.
    EXPECT_EQ(CrawlGuard(folder).PassOver(e), c.passed);
  }
}

TEST(CrawlGuardTest, AStackOverflowOnTheCrawlingThreadMarksTheObjectInHandAsACrash) {
  const std::string folder = lumora::testing::TestRoot() + "/guard";
  const GuardEntry e = Entry(GuardEntry::kObject, "/d/deep");
  // The crawl's thread makes its guard, as a crawl does, and overflows.
  auto crawl = [&] {
    std::thread([&] {
      CrawlGuard guard(folder);
      guard.Hold(e);
      lumora::testing::OverflowStack();
    }).join();
  };
  // Killed by the fault (or, in a sanitizer's build, ended its way).
  EXPECT_EXIT(
      crawl(), [](int status) { return status != 0; }, "");
  CrawlGuard guard(folder);
  EXPECT_TRUE(guard.PassOver(e));
}

// The in-hand record as it stands now.
void ReadInHand(const std::string& folder, GuardEntry* e, bool* held) {
  const auto bytes = lumora::ReadRegularFile(folder + "/" + kInHandFile, 1 << 16);
  ASSERT_TRUE(bytes);
  bool crashed = true;
  ASSERT_TRUE(DecodeInHand(*bytes, e, held, &crashed));
  EXPECT_FALSE(crashed);
}

TEST(CrawlGuardTest, APieceReadWhenACrawlDiedIsPassedOverAloneUntilItsAgentChanges) {
  const std::string folder = lumora::testing::TestRoot() + "/guard";
  const GuardEntry finding = Entry(GuardEntry::kFinding, "/d/a");
  GuardEntry now;
  bool held = false;
  {
    CrawlGuard guard(folder);
    // Outside what is in hand nothing is recorded.
    EXPECT_FALSE(guard.BeginReading("m2"));
    guard.EndReading();
    guard.Hold(finding);
    EXPECT_FALSE(guard.BeginReading("m2"));
    ReadInHand(folder, &now, &held);
    ASSERT_TRUE(held);
    EXPECT_EQ(now.what, GuardEntry::kReading);
    EXPECT_EQ(now.root, "R");
    EXPECT_EQ(now.handle, "m2");
  }
  // The crawl died reading m2.
  LeaveInHand(folder, now, true);
  {
    CrawlGuard guard(folder);
    guard.Hold(finding);
    EXPECT_TRUE(guard.BeginReading("m2"));
    guard.EndReading();
    EXPECT_FALSE(guard.BeginReading("m3"));
    guard.EndReading();
    ReadInHand(folder, &now, &held);
    EXPECT_TRUE(held && now.SamePlace(finding));
    // The rest of the root is not passed over.
    EXPECT_FALSE(guard.PassOver(finding));
    EXPECT_EQ(guard.passed_over(), 1u);
  }
  GuardEntry mended = finding;
  ++mended.agent_stamp;
  CrawlGuard guard(folder);
  guard.Hold(mended);
  EXPECT_FALSE(guard.BeginReading("m2"));
}

// The record is rewritten before every object and find-next, and around
// each piece an agent reads: in a crawl in which nothing changed that is
// most of what the crawl does, so it costs no system call.
TEST(CrawlGuardTest, RecordingWhatIsInHandMakesNoWriteCall) {
  const std::string folder = lumora::testing::TestRoot() + "/guard";
  if (!lumora::testing::WriteCalls()) GTEST_SKIP() << "no count of write calls here";
  CrawlGuard guard(folder);
  const GuardEntry object = Entry(GuardEntry::kObject, "/d/a");
  const GuardEntry finding = Entry(GuardEntry::kFinding, "/d/a");
  const std::optional<uint64_t> before = lumora::testing::WriteCalls();
  for (int i = 0; i < 50; ++i) {
    guard.Hold(object);
    guard.Hold(finding);
    ASSERT_FALSE(guard.BeginReading("m" + std::to_string(i)));
    guard.EndReading();
  }
  EXPECT_EQ(lumora::testing::WriteCalls(), before);
  // The file still says what is in hand, for the next crawl to read.
  GuardEntry now;
  bool held = false;
  ReadInHand(folder, &now, &held);
  EXPECT_TRUE(held && now.SamePlace(finding));
  guard.Clear();
  ReadInHand(folder, &now, &held);
  EXPECT_FALSE(held);
}

}  // namespace
}  // namespace indexer
