// The crawl: through the real file agent and converter into a real index,
// the converter dying mid-crawl, the purge's keep answers, the disk floor
// and the agents' enumeration results (scripted agents).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ACDR.h"
#include "common/CAgent.h"
#include "common/reg_helpers.h"
#include "converters/quill/tests/hung_converter.h"
#include "index/idx_api.h"
#include "indexer/CIndex.h"
#include "indexer/brindo_strings.h"
#include "indexer/converter_client.h"
#include "indexer/doc_data.h"
#include "indexer/tests/quill_fixture.h"
#include "indexer/tests/run_fixture.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/time_zone.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"

namespace indexer {
namespace {

namespace fs = std::filesystem;
using testing::FakeAgents;
using testing::IndexFolder;
using testing::Matches;
using testing::Owner;
using testing::StoredNames;

// Makes a new index holding documents named `name` (with its NUL) whose
// data record names `type`; type 0 stores no record, 1 a truncated one.
struct StoredDoc {
  std::string name;
  uint32_t type;
};
void MakeIndex(const std::vector<StoredDoc>& docs) {
  IdxHandle h = nullptr;
  ASSERT_EQ(IdxOpen(kIdxOpenCreate, IndexFolder().c_str(), &h), 0u);
  for (const StoredDoc& d : docs) {
    const auto handle = testing::TextHandle(d.name);
    ASSERT_EQ(IdxAddDoc(h, 1, handle.data(), 4 + d.name.size() + 1, 100), 0u);
    if (d.type == 1) {
      ASSERT_EQ(IdxSetDocData(h, "\x30\0\0", 3), 0u);
    } else if (d.type != 0) {
      const std::string rec = BuildDocData(d.type, 0, "", {});
      ASSERT_EQ(IdxSetDocData(h, reinterpret_cast<const unsigned char*>(rec.data()),
                              static_cast<uint16_t>(rec.size())),
                0u);
    }
    uint32_t n = 0;
    ASSERT_EQ(IdxAddWord(h, d.name.c_str(), static_cast<uint32_t>(d.name.size()), &n), 0u);
    ASSERT_EQ(IdxAddDocEnd(h, &n), 0u);
  }
  ASSERT_EQ(IdxCommit(h), 0u);
  ASSERT_EQ(IdxClose(h, nullptr), 0u);
}

// Scripted agents: keepObject answers and counts per agent.
int32_t g_answer_a = 1;
int g_asked_a = 0, g_asked_b = 0;
std::vector<std::string> g_asked_names;  // handles given to KeepA
int32_t KeepA(OBJECT_HANDLE* h, uint32_t time) {
  ++g_asked_a;
  g_asked_names.emplace_back(reinterpret_cast<const char*>(h->data), h->size);
  EXPECT_EQ(time, 100u);
  return g_answer_a;
}
int32_t KeepB(OBJECT_HANDLE*, uint32_t) {
  ++g_asked_b;
  return 1;
}

// Enumeration script: each call takes the next result; 122 writes the
// size asked for into the length word.
struct FindStep {
  int32_t result;
  uint32_t needed;  // for 122
};
std::vector<FindStep> g_script;
size_t g_step = 0;
std::vector<std::string> g_calls;  // "first <capacity>", "next <capacity>", "close"
int32_t Scripted(OBJECT_HANDLE* h, const char* call) {
  g_calls.push_back(std::string(call) + " " + std::to_string(h->size));
  if (g_step >= g_script.size()) return 18;
  const FindStep s = g_script[g_step++];
  if (s.result == 122) {
    h->size = s.needed;
  } else if (s.result == 0) {
    h->size = 2;
    h->data[0] = 'x';
    h->data[1] = 0;
  }
  return s.result;
}
int32_t ScriptFirst(const char*, HANDLE* find, OBJECT_HANDLE* h, uint32_t*) {
  *find = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
  return Scripted(h, "first");
}
int32_t ScriptNext(HANDLE, OBJECT_HANDLE* h, uint32_t*) { return Scripted(h, "next"); }
int32_t ScriptClose(HANDLE) {
  g_calls.push_back("close");
  return 0;
}

// Enumerates the names in g_names (the converter's folder agent opens them).
std::vector<std::string> g_names;
size_t g_next_name = 0;
int32_t Put(OBJECT_HANDLE* h) {
  if (g_next_name >= g_names.size()) return 18;
  const std::string& n = g_names[g_next_name++];
  if (h->size < n.size() + 1) {
    --g_next_name;
    h->size = static_cast<uint32_t>(n.size() + 1);
    return 122;
  }
  h->size = static_cast<uint32_t>(n.size() + 1);
  std::memcpy(h->data, n.c_str(), n.size() + 1);
  return 0;
}
int32_t NamesFirst(const char*, HANDLE* find, OBJECT_HANDLE* h, uint32_t*) {
  g_next_name = 0;
  *find = nullptr;
  return Put(h);
}
int32_t NamesNext(HANDLE, OBJECT_HANDLE* h, uint32_t*) { return Put(h); }
int32_t NamesClose(HANDLE) { return 0; }
int32_t KeepAll(OBJECT_HANDLE*, uint32_t) { return 1; }

class CPassiveIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPassiveIndex::SetTimesliceForTest(0);
    CPassiveIndex::SetFreeSpaceProbeForTest([](uint64_t* free_bytes) {
      *free_bytes = 1ull << 32;
      return true;
    });
    CIndex::SetAgentTable(&agents_);
  }
  void TearDown() override {
    CIndex::SetAgentTable(nullptr);
    CPassiveIndex::SetFreeSpaceProbeForTest(nullptr);
  }

  // Runs a crawl to its end.
  std::unique_ptr<CPassiveIndex> Crawl(bool rebuild, bool compact = false) {
    auto run = std::make_unique<CPassiveIndex>(owner_.hwnd(), rebuild,
                                               CString(IndexFolder().c_str()), compact);
    EXPECT_TRUE(owner_.WaitEnd(*run));
    return run;
  }

  FakeAgents agents_;
  Owner owner_;
};

TEST_F(CPassiveIndexTest, TimesliceFollowsUpdateSpeed) {
  static const struct { uint32_t speed, ms; } kCases[] = {{100, 0}, {33, 737}, {0, 1100}, {250, 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.speed);
    EXPECT_EQ(CPassiveIndex::Timeslice(c.speed), c.ms);
  }
}

TEST_F(CPassiveIndexTest, PurgeFollowsKeepAnswers) {
  AGENT_VECTORS a{}, b{}, c{};
  a.keepObject = KeepA;
  b.keepObject = KeepB;
  agents_.Add(20, &a, 1, {});
  agents_.Add(21, &b, 1, {});
  agents_.Add(22, &c, 1, {}).enabled = 0;  // not enabled: its documents stay
  static const struct {
    int32_t answer;
    int asked;
    bool a_kept;
  } kCases[] = {{0, 3, false}, {1, 3, true}, {2, 1, true}, {3, 1, false}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.answer);
    MakeIndex(
        {{"a1", 20}, {"a2", 20}, {"b1", 21}, {"a3", 20}, {"c1", 22}, {"none", 0}, {"short", 1}});
    g_answer_a = k.answer;
    g_asked_a = g_asked_b = 0;
    g_asked_names.clear();
    const auto stats = CPassiveIndex::PurgeIndex(CString(IndexFolder().c_str()), &agents_, 0);
    EXPECT_EQ(g_asked_a, k.asked);
    // The agent gets its own handle back, with its stored time.
    ASSERT_FALSE(g_asked_names.empty());
    EXPECT_EQ(g_asked_names[0], std::string("a1", 3));
    EXPECT_EQ(g_asked_b, 1);
    EXPECT_TRUE(stats.committed);
    std::vector<std::string> expected = {"b1", "c1"};
    if (k.a_kept) expected = {"a1", "a2", "a3", "b1", "c1"};
    EXPECT_EQ(StoredNames(), expected);
  }

  // The progress says what runs, in the program's own words.
  EXPECT_EQ(CIndex::ReadProgress().title, brindo::IndexerString(brindo::kStrPurging));

  // Nothing to delete: no commit.
  MakeIndex({{"a1", 20}, {"b1", 21}});
  g_answer_a = 1;
  const auto stats = CPassiveIndex::PurgeIndex(CString(IndexFolder().c_str()), &agents_, 0);
  EXPECT_EQ(stats.deleted, 0u);
  EXPECT_FALSE(stats.committed);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"a1", "b1"}));
}

// The purge pauses after each stretch of work as long as the pause, not
// after every document: quick answers of the agent do not leave it idle
// for a pause per document.
TEST_F(CPassiveIndexTest, PurgePausesByItsWorkNotPerDocument) {
  AGENT_VECTORS a{};
  a.keepObject = KeepA;
  agents_.Add(20, &a, 1, {});
  std::vector<StoredDoc> docs;
  for (int i = 0; i < 40; ++i) docs.push_back({"a" + std::to_string(i), 20});
  MakeIndex(docs);
  g_answer_a = 1;
  g_asked_a = 0;
  const auto start = std::chrono::steady_clock::now();
  // A pause per document would take 40 minutes.
  const auto stats = CPassiveIndex::PurgeIndex(CString(IndexFolder().c_str()), &agents_, 60000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));
  EXPECT_EQ(stats.asked, 40u);
  EXPECT_EQ(stats.deleted, 0u);
}

TEST_F(CPassiveIndexTest, RebuildStartsEmptyWithoutPurge) {
  AGENT_VECTORS a{};
  a.keepObject = KeepA;
  agents_.Add(20, &a, 1, {});
  MakeIndex({{"a1", 20}, {"a2", 20}});
  g_answer_a = 0;
  g_asked_a = 0;
  auto run = Crawl(/*rebuild=*/true);
  EXPECT_EQ(g_asked_a, 0);
  EXPECT_TRUE(run->NewIndex());
  EXPECT_TRUE(run->Compacted());
  EXPECT_TRUE(StoredNames().empty());

  // An update purges first (and the index is no longer new once it
  // holds documents).
  MakeIndex({{"a1", 20}});
  run = Crawl(/*rebuild=*/false);
  EXPECT_EQ(g_asked_a, 1);
  EXPECT_FALSE(run->NewIndex());
  EXPECT_TRUE(StoredNames().empty());
}

TEST_F(CPassiveIndexTest, LowDiskEndsTheWalkBeforeTheIndexIsOpened) {
  AGENT_VECTORS a{};
  a.findFirstObjectHandle = ScriptFirst;
  a.findNextObjectHandle = ScriptNext;
  a.closeFindObjectHandle = ScriptClose;
  agents_.Add(20, &a);
  MakeIndex({{"a1", 20}});
  CPassiveIndex::SetFreeSpaceProbeForTest([](uint64_t* free_bytes) {
    *free_bytes = kDiskFloorBytes - 1;
    return true;
  });
  g_calls.clear();
  Crawl(/*rebuild=*/true);
  ASSERT_EQ(owner_.Count(kBrindoLowDiskSpace), 1);
  for (const auto& m : owner_.messages) {
    if (m.message == kBrindoLowDiskSpace) {
      EXPECT_EQ(m.wparam, kLowDiskSpaceParam);
    }
  }
  EXPECT_TRUE(g_calls.empty());
  // The rebuild did not empty the index it never opened.
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"a1"});
}

TEST_F(CPassiveIndexTest, EnumerationResultsDecideTheRoot) {
  AGENT_VECTORS a{};
  a.findFirstObjectHandle = ScriptFirst;
  a.findNextObjectHandle = ScriptNext;
  a.closeFindObjectHandle = ScriptClose;
  agents_.Add(20, &a);
  static const struct {
    const char* what;
    std::vector<FindStep> script;
    std::vector<std::string> calls;
  } kCases[] = {
      {"122 grows the handle to the size asked for",
       {{122, 2000}, {0, 0}, {18, 0}},
       {"first 512", "first 2000", "next 2000", "close"}},
      {"empty root", {{18, 0}}, {"first 512"}},
      {"find-first fails: the root ends", {{5, 0}, {0, 0}}, {"first 512"}},
      {"find-next fails: the root ends",
       {{0, 0}, {6, 0}, {0, 0}},
       {"first 512", "next 512", "close"}},
      {"122 without growth ends the root", {{122, 100}, {0, 0}}, {"first 512"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    g_script = c.script;
    g_step = 0;
    g_calls.clear();
    Crawl(/*rebuild=*/true);
    EXPECT_EQ(g_calls, c.calls);
  }
}

#if defined(LUMORA_HAVE_QUILL)

// The converter's folder agent reads the files; the crawl enumerates them
// through a scripted in-process record of the same type.
class CPassiveIndexQuillTest : public QuillFixture {
 protected:
  void SetUp() override {
    QuillFixture::SetUp();
    if (IsSkipped()) return;
    CPassiveIndex::SetTimesliceForTest(0);
    // The wait's real-time part bounds a converter's end after QUIT.
    client_ = std::make_unique<ConverterClient>(Options(1500));
    ASSERT_TRUE(client_->SetUp());
    clock_ = std::make_unique<HungConverterClock>([this] {
      const std::optional<pid_t> pid = client_->pid();
      return pid.has_value() && quill::HungConverter(folder_, "hang.txt") == pid;
    });
    CIndex::SetConverter(client_.get());
    vectors_.findFirstObjectHandle = NamesFirst;
    vectors_.findNextObjectHandle = NamesNext;
    vectors_.closeFindObjectHandle = NamesClose;
    vectors_.keepObject = KeepAll;
    agents_.Add(kFolderAgent, &vectors_);
    CIndex::SetAgentTable(&agents_);
  }
  void TearDown() override {
    CIndex::SetAgentTable(nullptr);
    CIndex::SetConverter(nullptr);
    CPassiveIndex::SetFreeSpaceProbeForTest(nullptr);
    clock_.reset();
  }
  std::unique_ptr<CPassiveIndex> Crawl(bool rebuild) {
    auto run = std::make_unique<CPassiveIndex>(owner_.hwnd(), rebuild,
                                               CString(IndexFolder().c_str()), false);
    EXPECT_TRUE(owner_.WaitEnd(*run));
    return run;
  }

  std::unique_ptr<ConverterClient> client_;
  std::unique_ptr<HungConverterClock> clock_;  // goes before client_, which it reads
  AGENT_VECTORS vectors_{};
  FakeAgents agents_;
  Owner owner_;
};

TEST_F(CPassiveIndexQuillTest, DiskIsCheckedOnEvenDocumentCounts) {
  Write("a.txt", "alpha");
  Write("b.txt", "bravo");
  Write("c.txt", "charlie");
  g_names = {"a.txt", "b.txt", "c.txt"};
  int probes = 0;
  CPassiveIndex::SetFreeSpaceProbeForTest([&probes](uint64_t* free_bytes) {
    ++probes;
    *free_bytes = 1ull << 32;
    return true;
  });
  auto run = Crawl(/*rebuild=*/true);
  EXPECT_EQ(run->Items(), 3u);
  // At the walk's start (0 documents), before a (0) and c (2); not before b (1).
  EXPECT_EQ(probes, 3);
}

// A crawl that begins no document writes nothing to the index: the disk
// is looked at again only when its last look is a second old (the test's
// clock stands still).
TEST_F(CPassiveIndexQuillTest, AnUnchangedCrawlLooksAtTheDiskOnlyOnceASecond) {
  g_names.clear();
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    Write(name, name);
    g_names.push_back(name);
  }
  int probes = 0;
  CPassiveIndex::SetFreeSpaceProbeForTest([&probes](uint64_t* free_bytes) {
    ++probes;
    *free_bytes = 1ull << 32;
    return true;
  });
  EXPECT_EQ(Crawl(/*rebuild=*/true)->Items(), 5u);
  probes = 0;
  EXPECT_EQ(Crawl(/*rebuild=*/false)->Items(), 0u);
  // At the walk's start and before a; not before b to e.
  EXPECT_EQ(probes, 2);
}

TEST_F(CPassiveIndexQuillTest, ConverterDeathMidCrawlLosesNothingCommitted) {
  CPassiveIndex::SetFreeSpaceProbeForTest([](uint64_t* free_bytes) {
    *free_bytes = 1ull << 32;
    return true;
  });
  Write("a.txt", "alpha");
  Write("b.txt", "bravo");
  g_names = {"a.txt", "b.txt"};
  Crawl(/*rebuild=*/true);
  ASSERT_EQ(StoredNames(), (std::vector<std::string>{"a.txt", "b.txt"}));

  Write("crash.txt", "never read");
  Write("hang.txt", "never read");
  Write("c.txt", "charlie");
  g_names = {"a.txt", "crash.txt", "hang.txt", "c.txt"};
  const uint32_t starts = client_->start_count();
  auto run = Crawl(/*rebuild=*/false);
  // One converter for the crawl and a new one after each death: each of
  // the two documents that kill it is tried twice, then counted failed
  // and not stored.
  EXPECT_EQ(client_->start_count(), starts + 5);
  EXPECT_EQ(run->Failed(), 2u);
  EXPECT_EQ(run->Items(), 1u);
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
  EXPECT_EQ(Matches("alpha"), 1);
  EXPECT_EQ(Matches("charlie"), 1);
}

#endif  // LUMORA_HAVE_QUILL

#if defined(LUMORA_HAVE_QUILL) && defined(LUMORA_HAVE_FILE_AGENT)

// The file agent, registered as the program finds it, through CAgent.
class CPassiveIndexFileAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    docs_ = lumora::testing::TestRoot() + "/docs";
    fs::create_directories(docs_);
    docs_ = fs::canonical(docs_).string();
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir().c_str()));
    SetRegValue(kProductRoot, "BasePath", CString((lumora::testing::TestRoot() + "/data").c_str()));
    const CString key = CString(kAgentsKey) + "\\File";
    SetRegValue(key, "DLL", CString("TIV_FILE.so"));
    SetRegValue(key, "Type", 7u);
    SetRegValue(key, "Enable", 1u);
    SetRegValue(key + "\\IndexedExtensions", "TXT", 1u);
    SetRegValue(key + "\\Roots\\r1", "Path", CString(docs_.c_str()));
    CPassiveIndex::SetTimesliceForTest(0);
    ConverterClient::Options o;
    o.program = lumora::testing::BinDir() + "/TIV_QUILL";
    o.wait_ms = 10000;
    client_ = std::make_unique<ConverterClient>(o);
    ASSERT_TRUE(client_->SetUp());
    CIndex::SetConverter(client_.get());
    agents_.Load(CIndex::Callbacks(), TIVClientIndexer);
    ASSERT_EQ(agents_.GetCountEnabled(), 1u);
    CIndex::SetAgents(&agents_);
  }
  void TearDown() override {
    CIndex::SetAgents(nullptr);
    CIndex::SetConverter(nullptr);
  }

  void Write(const std::string& name, const std::string& text, int age_seconds) {
    const std::string path = docs_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age_seconds));
  }
  std::unique_ptr<CPassiveIndex> Crawl(bool rebuild) {
    auto run = std::make_unique<CPassiveIndex>(owner_.hwnd(), rebuild,
                                               CString(IndexFolder().c_str()), false);
    EXPECT_TRUE(owner_.WaitEnd(*run));
    return run;
  }

  std::string docs_;
  std::unique_ptr<ConverterClient> client_;
  CAgent agents_;
  Owner owner_;
};

TEST_F(CPassiveIndexFileAgentTest, CrawlFindsChangesAndPurgesDeletedFiles) {
  Write("alpha.txt", "apple banana", 100);
  Write("beta.txt", "cherry damson", 100);
  Write("gamma.txt", "elder fig", 100);
  auto run = Crawl(/*rebuild=*/true);
  EXPECT_TRUE(run->NewIndex());
  EXPECT_EQ(run->Items(), 3u);
  for (const char* word : {"apple", "damson", "fig"}) {
    SCOPED_TRACE(word);
    EXPECT_EQ(Matches(word), 1);
  }

  Write("beta.txt", "cherry grape", 10);
  fs::remove(docs_ + "/gamma.txt");
  run = Crawl(/*rebuild=*/false);
  EXPECT_FALSE(run->NewIndex());
  EXPECT_EQ(run->Items(), 1u);  // only the changed file is read again
  EXPECT_EQ(Matches("grape"), 1);
  EXPECT_EQ(Matches("damson"), 0);
  EXPECT_EQ(Matches("fig"), 0);
  EXPECT_EQ(Matches("apple"), 1);
  EXPECT_EQ(StoredNames().size(), 2u);
}

// A document whose converter plug-in cannot convert now (its engine is
// missing) is not stored as read: the crawl counts it as failed, and the
// next crawl, the plug-in whole again, reads it although its time is the
// same.
TEST_F(CPassiveIndexFileAgentTest, DocumentItsConverterCannotReadIsReadByTheNextCrawl) {
  const std::string custom = lumora::testing::TestRoot() + "/data/lmbin/Custom";
  fs::create_directories(custom);
  fs::copy_file(lumora::testing::BinDir() + "/TESTCONV.so", custom + "/TESTCONV.so");
  fs::permissions(custom, fs::perms::owner_all);
  fs::permissions(custom + "/TESTCONV.so", fs::perms::owner_read | fs::perms::owner_write);
  SetRegValue(CString(kAgentsKey) + "\\File\\IndexedExtensions", "TCV", 1u);
  Write("chart.tcv", "zephyrine", 100);
  Write("note.txt", "apple", 100);
  Write(".engine-missing", "", 100);

  auto run = Crawl(/*rebuild=*/true);
  EXPECT_EQ(run->Failed(), 1u);
  EXPECT_EQ(run->Items(), 1u);
  EXPECT_EQ(Matches("apple"), 1);
  EXPECT_EQ(Matches("zephyrine"), 0);
  EXPECT_EQ(StoredNames(), std::vector<std::string>{docs_ + "/note.txt"});

  fs::remove(docs_ + "/.engine-missing");
  run = Crawl(/*rebuild=*/false);
  EXPECT_EQ(run->Failed(), 0u);
  EXPECT_EQ(run->Items(), 1u);
  EXPECT_EQ(Matches("zephyrine"), 1);
}

// A document the index refuses (a name past the about 4 KB it keeps; a
// path may run to 4,095 bytes) is counted failed, not passed over as
// stored.
TEST_F(CPassiveIndexFileAgentTest, ADocumentTheIndexRefusesIsCountedFailed) {
  Write("note.txt", "apple", 100);
  constexpr size_t kLength = 4090;
  std::string path = docs_;
  while (kLength - path.size() > 256) path += "/" + std::string(200, 'd');
  fs::create_directories(path);
  path += "/" + std::string(kLength - path.size() - 5, 'f') + ".txt";
  ASSERT_EQ(path.size(), kLength);
  std::ofstream(path) << "zephyrine";

  auto run = Crawl(/*rebuild=*/true);
  EXPECT_EQ(run->Failed(), 1u);
  EXPECT_EQ(Matches("apple"), 1);
  EXPECT_EQ(Matches("zephyrine"), 0);
}

// The indexer reads the local zone once (pinned); a crawl begins by reading
// it again when the machine's zone changed since, so that the dates of the
// documents it reads follow the new zone.
TEST_F(CPassiveIndexFileAgentTest, ACrawlFollowsAChangedTimeZone) {
  const std::string zones = "/usr/share/zoneinfo/";
  if (!fs::exists(zones + "America/New_York") || !fs::exists(zones + "Asia/Tokyo")) {
    GTEST_SKIP() << "no zone database";
  }
  const std::string zone_file = lumora::testing::TestRoot() + "/localtime";
  const auto place = [&](const char* zone) {
    fs::copy_file(zones + zone, zone_file + ".new", fs::copy_options::overwrite_existing);
    fs::rename(zone_file + ".new", zone_file);
  };
  const auto noon = [] {
    std::tm fields{};
    fields.tm_year = 124;
    fields.tm_mon = 6;
    fields.tm_mday = 1;
    fields.tm_hour = 12;
    fields.tm_isdst = -1;
    return std::mktime(&fields);
  };
  const char* given = std::getenv("TZ");
  const std::string kept = given != nullptr ? given : "";
  place("America/New_York");
  unsetenv("TZ");
  lumora::PinLocalZone(zone_file.c_str());
  const std::time_t new_york = noon();
  place("Asia/Tokyo");
  EXPECT_EQ(noon(), new_york);  // pinned: read once
  Crawl(/*rebuild=*/true);
  const std::time_t after = noon();
  if (given != nullptr) {
    setenv("TZ", kept.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(new_york - after, 13 * 3600) << "the crawl kept the old zone";
}

#endif  // LUMORA_HAVE_QUILL && LUMORA_HAVE_FILE_AGENT

}  // namespace
}  // namespace indexer
