// The bar agent's slots against the fake toolbar program in a process of
// its own: the block reader, seek, attributes and names, expiry, the
// outcome report, the log switch, one RPC server per process, and a
// toolbar program that misbehaves.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "agents/baragent/AZBConfig.h"
#include "agents/baragent/AZBDocument.h"
#include "agents/baragent/AZBIf.h"
#include "agents/baragent/tests/zb_fake_hub.h"
#include "agents/baragent/zb_module.h"
#include "common/agent_contract.h"
#include "foundry/ARpcServer.h"
#include "platform/coding.h"

extern "C" int32_t initAgent(AGENT_INIT_IN* in, AGENT_INIT_OUT* out);

namespace zba {
namespace {

using testing::FakeHub;
using testing::PageSpec;

constexpr uint32_t kType = 8;

std::mutex g_mu;
std::vector<std::string> g_requests;  // guarded by g_mu: handles the indexer was asked for

uint32_t RecordIndexObject(uint32_t type, OBJECT_HANDLE* handle) {
  std::lock_guard<std::mutex> l(g_mu);
  g_requests.emplace_back(reinterpret_cast<const char*>(handle), ObjectHandleBytes(handle));
  return 0;
}

// Text that shows where each byte came from.
std::string Text(size_t n, char seed = 'a') {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + (i * 7 + i / 26) % 26);
  return s;
}

std::vector<uint32_t> Key(const std::string& url) {
  const uint32_t n = static_cast<uint32_t>(url.size() + 1);
  std::vector<uint32_t> key((n + 4 + 3) / 4, 0);
  key[0] = n;
  std::memcpy(reinterpret_cast<char*>(key.data()) + 4, url.c_str(), n);
  return key;
}
OBJECT_HANDLE* H(std::vector<uint32_t>& key) {
  return reinterpret_cast<OBJECT_HANDLE*>(key.data());
}

class ZbAgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ARpcServer::SetDefaultRetryDelay(0);
    AZBIf::SetServerWait(5000);
    {
      std::lock_guard<std::mutex> l(g_mu);
      g_requests.clear();
    }
    ASSERT_EQ(Init(), 0);
    ASSERT_NE(M().link, nullptr);
    ASSERT_TRUE(M().link->ServerStarted());
    ASSERT_TRUE(hub_.ready());
  }
  void TearDown() override {
    while (M().init_count > 0) v_->terminateAgent();
    AZBConfig::SetClock(nullptr);
  }

  int32_t Init() {
    AGENT_INIT_IN in{"ROOT\\Agents\\Zenta Bar", nullptr, "EN",
                     kAgentInterfaceVersion,    kType,   RecordIndexObject,
                     TIVClientIndexer};
    AGENT_INIT_OUT out{};
    const int32_t rc = initAgent(&in, &out);
    v_ = out.vectors;
    name_ = out.displayName != nullptr ? out.displayName : "";
    return rc;
  }

  // Hands the page over and opens it as the indexer does.
  void* Open(const PageSpec& p) {
    EXPECT_EQ(hub_.Hand(p), "result 0");
    auto key = Key(p.url);
    void* obj = nullptr;
    uint32_t time = 0;
    EXPECT_EQ(v_->read.openObject(&obj, H(key), &time), 0);
    EXPECT_EQ(time, static_cast<uint32_t>(p.time));
    return obj;
  }

  int Reads(const std::string& url) {
    const std::string stats = hub_.Send("stats " + url);
    return std::stoi(stats.substr(stats.find(' ') + 1));
  }

  AGENT_VECTORS* v_ = nullptr;
  std::string name_;
  FakeHub hub_;
};

TEST_F(ZbAgentTest, ReadsAndSeeksFollowTheBlocksOfTheToolbarProgram) {
  uint8_t buf[4096];
  uint32_t n = 0, pos = 0;

  // A page of exactly one block: one read of a block gets it all and the end.
  const std::string one = Text(4096);
  void* a = Open({"http://a/one", one});
  EXPECT_EQ(v_->read.readObject(a, buf, 4096, &n), kRioEndOfData);
  EXPECT_EQ(n, 4096u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), one);
  EXPECT_EQ(Reads("http://a/one"), 1);

  // 100-byte reads: the first fetches a block, the next 39 read the buffer.
  const std::string small = Text(4096, 'A');
  void* b = Open({"http://a/small", small});
  std::string got;
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(v_->read.readObject(b, buf, 100, &n), 0);
    ASSERT_EQ(n, 100u);
    got.append(reinterpret_cast<char*>(buf), n);
  }
  EXPECT_EQ(got, small.substr(0, 4000));
  EXPECT_EQ(Reads("http://a/small"), 1);

  // Seeking from the end.
  void* c = Open({"http://a/seek", Text(4096)});
  static const struct {
    int32_t offset;
    int32_t result;
    uint32_t position;
  } kFromEnd[] = {
      {0, kRioEndOfData, 4095},  // the last byte; the text is complete
      {1, -8, 4095},
      {-10000, -8, 4095},  // before the start: refused, not a huge position
      {-4095, 0, 0},
  };
  for (const auto& s : kFromEnd) {
    SCOPED_TRACE(s.offset);
    EXPECT_EQ(v_->read.seekObject(c, 2, s.offset), s.result);
    EXPECT_EQ(v_->read.tellObject(c, &pos), 0);
    EXPECT_EQ(pos, s.position);
  }
  EXPECT_EQ(v_->read.seekObject(c, 0, 4096), -8);
  EXPECT_EQ(v_->read.seekObject(c, 1, -1), -8);
  EXPECT_EQ(v_->read.seekObject(c, 0, 4095), 0);
  EXPECT_EQ(v_->read.readObject(c, buf, 10, &n), kRioEndOfData);
  EXPECT_EQ(n, 1u);

  // A longer page read as the indexer reads: 4,096 bytes at a time.
  const std::string long_text = Text(10000, 'k');
  void* d = Open({"http://a/long", long_text});
  std::string whole;
  int32_t rc = 0;
  int reads = 0;
  while (rc == 0 && reads++ < 10) {
    rc = v_->read.readObject(d, buf, 4096, &n);
    whole.append(reinterpret_cast<char*>(buf), n);
  }
  EXPECT_EQ(rc, kRioEndOfData);
  EXPECT_EQ(whole, long_text);
  EXPECT_EQ(Reads("http://a/long"), 3);
}

TEST_F(ZbAgentTest, AttributesAndTheirNames) {
  void* obj = Open({"http://a/attrs", "text", "The+Title"});
  uint8_t small[8];
  uint32_t used = 0, count = 0;
  EXPECT_EQ(v_->read.readObjectAttributes(obj, small, sizeof small, &used, &count), -11);
  ASSERT_GT(used, sizeof small);
  std::vector<uint8_t> record(used);
  EXPECT_EQ(v_->read.readObjectAttributes(obj, record.data(), used, &used, &count), 0);
  EXPECT_EQ(count, 8u);
  const std::string bytes(record.begin(), record.end());
  EXPECT_NE(bytes.find("The Title"), std::string::npos);

  // Eight offsets, then the names: 40 + 42 bytes.
  char names[82];
  uint32_t needed = 0;
  EXPECT_EQ(v_->getAttributeNames(names, 81, &needed, &count), 122);
  EXPECT_EQ(needed, 82u);
  ASSERT_EQ(v_->getAttributeNames(names, 82, &needed, &count), 0);
  EXPECT_EQ(count, 8u);
  std::vector<std::string> listed;
  for (int i = 0; i < 8; ++i) listed.push_back(names + lumora::DecodeFixed32(names + 4 * i));
  EXPECT_EQ(listed, (std::vector<std::string>{"subject", "title", "location", "url", "image",
                                              "link", "Host", "Domain"}));
  EXPECT_EQ(lumora::DecodeFixed32(names), 32u);
}

int64_t Now() { return 2000000000; }

TEST_F(ZbAgentTest, PagesExpireAfterNinetyDays) {
  AZBConfig::SetClock(Now);
  auto key = Key("http://a/old");
  EXPECT_EQ(v_->keepObject(H(key), static_cast<uint32_t>(Now() - 7776000)), 0);
  EXPECT_EQ(v_->keepObject(H(key), static_cast<uint32_t>(Now() - 7776000 + 1)), 1);
}

TEST_F(ZbAgentTest, OutcomeGoesToTheToolbarProgramAndDropsThePage) {
  // Equal lengths, different last three characters: two pages.
  const std::string u1 = "http://a/page-abc", u2 = "http://a/page-xyz";
  void* p1 = Open({u1, "first page words"});
  void* p2 = Open({u2, "second page words"});
  EXPECT_NE(p1, p2);
  uint8_t buf[64];
  uint32_t n = 0;
  EXPECT_EQ(v_->read.readObject(p1, buf, 64, &n), kRioEndOfData);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "first page words");
  EXPECT_EQ(v_->read.readObject(p2, buf, 64, &n), kRioEndOfData);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), "second page words");
  {
    std::lock_guard<std::mutex> l(g_mu);
    ASSERT_EQ(g_requests.size(), 2u);
    EXPECT_EQ(g_requests[0].substr(4), u1 + '\0');
  }

  auto k1 = Key(u1);
  EXPECT_EQ(v_->objectIndexStatus(H(k1), 0), 0);
  EXPECT_EQ(hub_.Send("stats " + u1), "reads 1 statuses 0, listed 0");
  EXPECT_EQ(hub_.Send("stats " + u2), "reads 1 statuses  listed 1");
  void* obj = nullptr;
  uint32_t time = 0;
  EXPECT_NE(v_->read.openObject(&obj, H(k1), &time), 0);
  auto k2 = Key(u2);
  EXPECT_EQ(v_->read.openObject(&obj, H(k2), &time), 0);
  EXPECT_EQ(obj, p2);
  EXPECT_EQ(AZBDocument::QueuedCount(), 1u);
}

TEST_F(ZbAgentTest, LogSwitchReachesTheToolbarProgram) {
  EXPECT_EQ(v_->getDebugFlag(), 0);
  v_->setDebugFlag(1);
  EXPECT_EQ(v_->getDebugFlag(), 1);
  EXPECT_EQ(hub_.Send("flag"), "flag 1");
  v_->setDebugFlag(0);
  EXPECT_EQ(hub_.Send("flag"), "flag 0");
}

TEST_F(ZbAgentTest, SecondInitialisationSharesTheServer) {
  AGENT_VECTORS* first = v_;
  const std::string first_name = name_;
  AZBIf* link = M().link.get();
  ASSERT_EQ(Init(), 0);
  EXPECT_EQ(v_, first);
  EXPECT_EQ(name_, first_name);
  EXPECT_EQ(name_, "Zenta Bar");
  EXPECT_EQ(M().link.get(), link);
  // One terminate leaves the agent serving; the last one ends it.
  EXPECT_EQ(v_->terminateAgent(), 0);
  EXPECT_EQ(hub_.Hand({"http://a/still", "x"}), "result 0");
  EXPECT_EQ(v_->terminateAgent(), 0);
  EXPECT_EQ(M().link, nullptr);
  EXPECT_EQ(AZBDocument::QueuedCount(), 0u);
  EXPECT_EQ(hub_.Hand({"http://a/gone", "x"}).rfind("exception", 0), 0u);
}

TEST_F(ZbAgentTest, MisbehavingToolbarProgramEndsTheRead) {
  // Announced sizes that are refused queue nothing.
  for (const char* announced : {"67108865", "-1", "2147483647"}) {
    SCOPED_TRACE(announced);
    PageSpec p{std::string("http://a/size") + announced, "text"};
    p.announced = announced;
    EXPECT_EQ(hub_.Hand(p), "result 8");
  }
  EXPECT_EQ(AZBDocument::QueuedCount(), 0u);
  {
    std::lock_guard<std::mutex> l(g_mu);
    EXPECT_TRUE(g_requests.empty());
  }

  uint8_t buf[4096 + 16];
  uint32_t n = 0;
  const struct {
    const char* url;
    PageSpec spec;
    std::vector<int32_t> results;  // of successive 4,096-byte reads
    std::vector<uint32_t> bytes;
  } kCases[] = {
      // Announces 5,000 bytes, ends after 1,000.
      {"http://a/early", {"", Text(5000), "T", 1, "5000", "early:1000"}, {kRioEndOfData}, {1000}},
      // Announces 5 bytes of a longer text: no more than 5 are taken.
      {"http://a/short", {"", Text(10000), "T", 1, "5"}, {kRioEndOfData}, {5}},
      // Sends a block longer than asked, twice: refused both times.
      {"http://a/oversize", {"", Text(5000), "T", 1, "-", "oversize"}, {-10}, {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    PageSpec spec = c.spec;
    spec.url = c.url;
    void* obj = Open(spec);
    for (size_t i = 0; i < c.results.size(); ++i) {
      std::memset(buf, 0x5A, sizeof buf);
      EXPECT_EQ(v_->read.readObject(obj, buf, 4096, &n), c.results[i]);
      EXPECT_EQ(n, c.bytes[i]);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), n), spec.text.substr(0, n));
      for (size_t j = 4096; j < sizeof buf; ++j) EXPECT_EQ(buf[j], 0x5A);
    }
    // The end stays the end.
    EXPECT_EQ(v_->read.readObject(obj, buf, 4096, &n), c.results.back() == -10 ? -10 : -9);
  }
}

TEST_F(ZbAgentTest, ToolbarProgramKilledMidPageEndsTheRead) {
  PageSpec p{"http://a/dies", Text(10000)};
  p.mode = "die";
  void* obj = Open(p);
  uint8_t buf[4096];
  uint32_t n = 0;
  EXPECT_EQ(v_->read.readObject(obj, buf, 4096, &n), 0);
  EXPECT_EQ(n, 4096u);
  // Its second read kills it: the call fails, the restarted client fails
  // again.
  EXPECT_EQ(v_->read.readObject(obj, buf, 4096, &n), -10);
  EXPECT_EQ(n, 0u);
  auto key = Key(p.url);
  EXPECT_EQ(v_->objectIndexStatus(H(key), 2), -10);
  EXPECT_EQ(AZBDocument::QueuedCount(), 0u);
}

}  // namespace
}  // namespace zba
