// The toolbar program's side of the hand-over against the real bar agent
// (TIV_ZBA.so, loaded as the indexer loads it): a page handed over is
// read through the agent's slots with its text and attributes, and the
// agent's end report and log switch reach the toolbar program.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "common/agent_contract.h"
#include "foundry/ARpcServer.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/handover/hub_log.h"
#include "platform/kernel/shared_library.h"
#include "platform/testing/test_root.h"

namespace {

std::mutex g_mu;
std::vector<std::string> g_requests;  // guarded by g_mu: handles the agent asked to index

uint32_t RecordIndexObject(uint32_t, OBJECT_HANDLE* handle) {
  std::lock_guard<std::mutex> l(g_mu);
  g_requests.emplace_back(reinterpret_cast<const char*>(handle), ObjectHandleBytes(handle));
  return 0;
}

// Each test starts with no recorded requests and leaves none behind, and
// gives back the servers' retry delay it shortens.
class BarAgentLink : public ::testing::Test {
 protected:
  void SetUp() override { ARpcServer::SetDefaultRetryDelay(0); }
  void TearDown() override {
    ARpcServer::SetDefaultRetryDelay(retry_delay_);
    std::lock_guard<std::mutex> l(g_mu);
    g_requests.clear();
  }

 private:
  const unsigned retry_delay_ = ARpcServer::DefaultRetryDelay();
};

TEST_F(BarAgentLink, HandedOverPageIsReadThroughTheAgentAndFinished) {
  std::string error;
  auto agent = lumora::SharedLibrary::Open(lumora::testing::BinDir() + "/TIV_ZBA.so", &error);
  ASSERT_TRUE(agent.has_value()) << error;
  auto init = agent->Function<InitAgentProc>("initAgent");
  ASSERT_NE(init, nullptr);
  AGENT_INIT_IN in{"ROOT\\Agents\\Zenta Bar", nullptr,         "EN", kAgentInterfaceVersion, 8,
                   RecordIndexObject,         TIVClientIndexer};
  AGENT_INIT_OUT out{};
  ASSERT_EQ(init(&in, &out), 0);
  AGENT_VECTORS* v = out.vectors;

  {
    ADocumentIndexer indexer;
    std::string body;
    for (int i = 0; i < 1500; ++i) body += "word" + std::to_string(i) + " ";
    const std::string page = "<html><head><title>Remembered</title></head><body>" + body +
                             "<a href=\"http://b.example.org/\">b</a></body></html>";
    const std::string url = "http://www.example.org/p.html";
    uint32_t size = static_cast<uint32_t>(page.size());
    ASSERT_EQ(indexer.IndexThis(url.c_str(), reinterpret_cast<const unsigned char*>(page.data()),
                                &size, 1234),
              1);
    std::vector<uint32_t> key;
    {
      std::lock_guard<std::mutex> l(g_mu);
      ASSERT_EQ(g_requests.size(), 1u);
      key.resize((g_requests[0].size() + 3) / 4);
      std::memcpy(key.data(), g_requests[0].data(), g_requests[0].size());
    }
    auto* handle = reinterpret_cast<OBJECT_HANDLE*>(key.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(handle->data), handle->size),
              std::string(url.c_str(), url.size() + 1));

    void* obj = nullptr;
    uint32_t time = 0;
    ASSERT_EQ(v->read.openObject(&obj, handle, &time), 0);
    EXPECT_EQ(time, 1234u);
    std::string text;
    int32_t rc = 0;
    for (int reads = 0; rc == 0 && reads < 100; ++reads) {
      uint8_t block[4096];
      uint32_t n = 0;
      rc = v->read.readObject(obj, block, sizeof block, &n);
      text.append(reinterpret_cast<char*>(block), n);
    }
    EXPECT_EQ(rc, kRioEndOfData);
    EXPECT_EQ(text.size(), size);
    EXPECT_NE(text.find("word1499"), std::string::npos);

    std::vector<uint8_t> record(65536);
    uint32_t used = 0, count = 0;
    ASSERT_EQ(v->read.readObjectAttributes(obj, record.data(), record.size(), &used, &count), 0);
    EXPECT_EQ(count, 8u);
    const std::string bytes(record.begin(), record.begin() + used);
    EXPECT_NE(bytes.find("Remembered"), std::string::npos);
    EXPECT_NE(bytes.find("http://b.example.org/ "), std::string::npos);
    EXPECT_EQ(v->read.closeObject(obj), 0);

    v->setDebugFlag(1);
    EXPECT_EQ(gHubLogFlag.load(), 1);
    v->setDebugFlag(0);
    EXPECT_EQ(gHubLogFlag.load(), 0);

    EXPECT_TRUE(indexer.IsListed(url.c_str()));
    v->objectIndexStatus(handle, 0);
    EXPECT_FALSE(indexer.IsListed(url.c_str()));
  }
  EXPECT_EQ(v->terminateAgent(), 0);
}

}  // namespace
