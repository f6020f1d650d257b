// The single-object run: the indexObject callback and its tokens, the
// converter path and the direct path into a real index, and the outcome
// the agent is told in every case.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/ACDR.h"
#include "converters/quill/tests/hung_converter.h"
#include "index/idx_api.h"
#include "indexer/CIndex.h"
#include "indexer/converter_client.h"
#include "indexer/tests/quill_fixture.h"
#include "indexer/tests/run_fixture.h"

namespace indexer {
namespace {

using testing::FakeAgents;
using testing::IndexFolder;
using testing::Matches;
using testing::Owner;
using testing::StoredNames;
using testing::TextHandle;

std::mutex g_mu;
std::vector<std::pair<std::string, uint32_t>> g_reports;  // guarded by g_mu

int32_t RecordStatus(OBJECT_HANDLE* h, uint32_t status) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_reports.emplace_back(reinterpret_cast<const char*>(h->data), status);
  return 0;
}

// Data length of the stored document `name`; -1 when it is not stored.
int StoredDataLength(const std::string& name) {
  IdxHandle h = nullptr;
  if (IdxOpen(kIdxOpenExisting, IndexFolder().c_str(), &h) != IDX_OK) return -1;
  IdxFindHandle find = nullptr;
  uint32_t total = 0;
  int found = -1;
  if (IdxFindFirstDoc(h, "*", &find, &total) == IDX_OK) {
    std::vector<char> n(4096), d(4096);
    for (uint32_t i = 0; i < total; ++i) {
      int32_t t = 0;
      uint32_t nl = 0, dl = 0;
      if (IdxFindNextDoc(find, &t, n.data(), 4096, &nl, d.data(), 4096, &dl) != IDX_OK) break;
      if (name == n.data() + 4) found = static_cast<int>(dl);
    }
    IdxFindCloseDoc(find);
  }
  IdxClose(h, nullptr);
  return found;
}

class CActiveIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> lock(g_mu);
    g_reports.clear();
  }
  void TearDown() override { CIndex::SetAgentTable(nullptr); }

  // Runs one object to its end; returns the status the agent was told
  // (-1 when it was told nothing).
  int64_t IndexOne(uint32_t type, const std::string& name) {
    const auto handle = TextHandle(name);
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_reports.clear();
    }
    CActiveIndex run(type, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), owner_.hwnd(),
                     CString(IndexFolder().c_str()));
    EXPECT_TRUE(owner_.WaitEnd(run));
    EXPECT_EQ(CIndex::RunningThreads(), 0u);
    std::lock_guard<std::mutex> lock(g_mu);
    if (g_reports.size() != 1) return -1;
    EXPECT_EQ(g_reports[0].first, name);
    return g_reports[0].second;
  }

  FakeAgents agents_;
  Owner owner_;
};

TEST_F(CActiveIndexTest, IndexObjectPostsATokenForACopyOfTheHandle) {
  CIndex::SetCallbackWindow(owner_.hwnd());
  auto handle = TextHandle("page-1");
  EXPECT_EQ(CIndex::Callbacks()->indexObject(12, reinterpret_cast<OBJECT_HANDLE*>(handle.data())),
            0u);
  std::memset(handle.data(), 0, handle.size() * 4);  // the agent may reuse it now
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  ASSERT_EQ(owner_.Count(kBrindoActiveIndex), 1);
  const auto& m = owner_.messages.back();
  EXPECT_EQ(m.wparam, 12u);
  const std::vector<uint8_t> bytes = CIndex::TakeObjectHandle(static_cast<uint32_t>(m.lparam));
  ASSERT_EQ(bytes.size(), 4u + 7u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data() + 4), "page-1");
  EXPECT_TRUE(CIndex::TakeObjectHandle(static_cast<uint32_t>(m.lparam)).empty());
}

// Direct path: an in-process agent whose objects are scripted by name.
std::map<std::string, std::vector<std::string>> g_blocks;  // text blocks by name
struct DirectObject {
  std::string name;
  size_t next = 0;
};
int32_t DirectOpen(void** obj, OBJECT_HANDLE* h, uint32_t* doc_time) {
  const std::string name(reinterpret_cast<const char*>(h->data));
  if (g_blocks.count(name) == 0) return 2;
  *obj = new DirectObject{name};
  *doc_time = 77;
  return 0;
}
int32_t DirectAttributes(void* obj, uint8_t* buffer, uint32_t length, uint32_t* used,
                         uint32_t* count) {
  auto* o = static_cast<DirectObject*>(obj);
  ACDR rec;
  rec.writeULong(2);
  rec << "location" << ("/fake/" + o->name).c_str();
  rec.writeULong(2);
  // Longer than the run's first attribute buffer: it must grow on 122.
  rec << "comment" << std::string(1500, 'q').c_str();
  rec.writeULong(0);
  *used = rec.getUsed();
  if (length < rec.getUsed()) return 122;
  std::memcpy(buffer, static_cast<const unsigned char*>(rec), rec.getUsed());
  *count = 2;
  return 0;
}
int32_t DirectRead(void* obj, uint8_t* buffer, uint32_t length, uint32_t* read) {
  auto* o = static_cast<DirectObject*>(obj);
  const auto& blocks = g_blocks[o->name];
  *read = 0;
  if (o->next >= blocks.size()) return kRioEndOfData;
  const std::string& b = blocks[o->next++];
  if (b == "<fail>") return 5;
  const uint32_t n = std::min<uint32_t>(length, static_cast<uint32_t>(b.size()));
  std::memcpy(buffer, b.data(), n);
  *read = n;
  return o->next == blocks.size() ? kRioEndOfData : 0;
}
int32_t DirectClose(void* obj) {
  delete static_cast<DirectObject*>(obj);
  return 0;
}

TEST_F(CActiveIndexTest, DirectPathReportsEveryOutcome) {
  AGENT_VECTORS v{};
  v.read.openObject = DirectOpen;
  v.read.readObjectAttributes = DirectAttributes;
  v.read.readObject = DirectRead;
  v.read.closeObject = DirectClose;
  v.objectIndexStatus = RecordStatus;
  agents_.Add(30, &v, /*safe_mode=*/0);
  CIndex::SetAgentTable(&agents_);
  g_blocks = {{"doc", {"zebra stripes ", "yak wool"}},
              {"broken", {"walrus tusk ", "<fail>"}},
              {"empty", {}}};
  static const struct {
    const char* name;
    int64_t report;
  } kCases[] = {
      {"doc", 0},     {"doc", 1},  // stored with the same time
      {"noopen", 2},               // the agent cannot open it
      {"broken", 2},               // the agent fails mid-text: no partial copy stays
      {"empty", 0},                // no text: stored with its record all the same
      {"unknown", -1}              // (type 31 below) no agent: nobody to tell
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IndexOne(c.report == -1 ? 31 : 30, c.name), c.report);
  }
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"doc", "empty"}));
  EXPECT_GT(StoredDataLength("empty"), 0);
  EXPECT_EQ(Matches("yak"), 1);
  EXPECT_EQ(Matches("walrus"), 0);
}

TEST_F(CActiveIndexTest, StopRequestForARunNotRunningReturnsAtOnce) {
  CIndex::IndexStopReq(nullptr);
  AGENT_VECTORS v{};
  agents_.Add(30, &v, 0);
  CIndex::SetAgentTable(&agents_);
  const auto handle = TextHandle("x");
  CActiveIndex run(30, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()), owner_.hwnd(),
                   CString(IndexFolder().c_str()));
  ASSERT_TRUE(owner_.WaitEnd(run));
  CIndex::IndexStopReq(&run);
  EXPECT_TRUE(run.Finished());
  EXPECT_EQ(CIndex::FromId(run.id()), &run);
}

#if defined(LUMORA_HAVE_QUILL)

class CActiveIndexQuillTest : public QuillFixture {
 protected:
  void SetUp() override {
    QuillFixture::SetUp();
    if (IsSkipped()) return;
    // The wait's real-time part bounds a converter's end after QUIT; the
    // commands time out only on a converter seen hung.
    client_ = std::make_unique<ConverterClient>(Options(1500));
    ASSERT_TRUE(client_->SetUp());
    clock_ = std::make_unique<HungConverterClock>([this] {
      const std::optional<pid_t> pid = client_->pid();
      return pid.has_value() && quill::HungConverter(folder_, "hang.txt") == pid;
    });
    CIndex::SetConverter(client_.get());
    vectors_.objectIndexStatus = RecordStatus;
    agents_.Add(kFolderAgent, &vectors_, /*safe_mode=*/1);
    CIndex::SetAgentTable(&agents_);
  }
  void TearDown() override {
    CIndex::SetAgentTable(nullptr);
    CIndex::SetConverter(nullptr);
    clock_.reset();
  }

  AGENT_VECTORS vectors_{};
  FakeAgents agents_;
  Owner owner_;
  std::unique_ptr<ConverterClient> client_;
  std::unique_ptr<HungConverterClock> clock_;  // goes before client_, which it reads
};

TEST_F(CActiveIndexQuillTest, ConverterPathReportsEveryOutcome) {
  Write("small.txt", "Hello world");
  Write("image.bin", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  Write("crash.txt", "never read");
  static const struct {
    const char* name;
    uint32_t report;
  } kCases[] = {
      {"small.txt", 0}, {"small.txt", 1}, {"crash.txt", 2}, {"absent.txt", 2}, {"image.bin", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const auto handle = TextHandle(c.name);
    {
      std::lock_guard<std::mutex> lock(g_mu);
      g_reports.clear();
    }
    CActiveIndex run(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(handle.data()),
                     owner_.hwnd(), CString(IndexFolder().c_str()));
    ASSERT_TRUE(owner_.WaitEnd(run));
    std::lock_guard<std::mutex> lock(g_mu);
    ASSERT_EQ(g_reports.size(), 1u);
    EXPECT_EQ(g_reports[0].second, c.report);
  }
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"image.bin", "small.txt"}));
  EXPECT_GT(StoredDataLength("image.bin"), 0);
  EXPECT_EQ(Matches("hello"), 1);
  // The last run stopped the converter.
  EXPECT_FALSE(client_->started());
}

TEST_F(CActiveIndexQuillTest, RunsStartedBackToBackShareOneIndex) {
  Write("one.txt", "kiwi");
  Write("two.txt", "lime");
  const auto h1 = TextHandle("one.txt");
  const auto h2 = TextHandle("two.txt");
  CActiveIndex first(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h1.data()), owner_.hwnd(),
                     CString(IndexFolder().c_str()));
  CActiveIndex second(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h2.data()),
                      owner_.hwnd(), CString(IndexFolder().c_str()));
  ASSERT_TRUE(owner_.WaitEnd(first));
  ASSERT_TRUE(owner_.WaitEnd(second));
  EXPECT_EQ(CIndex::RunningThreads(), 0u);
  EXPECT_GT(CIndex::ReadProgress().index_size, 0u);
  EXPECT_EQ(Matches("kiwi"), 1);
  EXPECT_EQ(Matches("lime"), 1);
}

#endif  // LUMORA_HAVE_QUILL

}  // namespace
}  // namespace indexer
