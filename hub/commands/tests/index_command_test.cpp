// The index command and its queue: the decision on each page, the hand-over
// to a fake bar agent over the real local RPC transport, and the queue
// worked by the bar window's timer on a manual clock.
#include "hub/commands/CPIIndex.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "foundry/ARpcServer.h"
#include "hub/commands/testing/test_command_host.h"
#include "hub/contentsource/testing/content_source_fixture.h"
#include "hub/contentsource/url_rules.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/handover/AZBAgentIf.h"
#include "platform/controls/message_box.h"
#include "platform/rpc/rpc_runtime.h"
#include "platform/testing/test_root.h"

namespace {

namespace zb = lumora::zb;

// A page as a browser content, answering from its fields. References are
// counted but the test owns the object.
class FakeContent : public IContent {
 public:
  LONG kind = 1;
  HRESULT kind_hr = S_OK;
  std::string file;
  HRESULT file_hr = S_OK;
  std::string url = "http://www.example.org/page.htm";
  HRESULT url_hr = S_OK;
  LONG refs = 1;
  int kind_asked = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetContentURL(BSTR* out) override {
    *out = SUCCEEDED(url_hr) ? SysAllocString(url.c_str()) : nullptr;
    return url_hr;
  }
  HRESULT GetContentType(LONG* out) override {
    ++kind_asked;
    if (SUCCEEDED(kind_hr)) *out = kind;
    return kind_hr;
  }
  HRESULT GetContentStream(void**) override { return E_NOTIMPL; }
  HRESULT GetContentsFile(BSTR* out) override {
    *out = SUCCEEDED(file_hr) ? SysAllocString(file.c_str()) : nullptr;
    return file_hr;
  }
  HRESULT GetContentSourceApp(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetContent(BSTR*, LONG, BYTE) override { return E_NOTIMPL; }
  HRESULT SetContentURL(BSTR) override { return E_NOTIMPL; }
};

struct AgentState {
  std::mutex mu;
  std::vector<std::string> urls;  // guarded by mu: the keys announced
  int32_t answer = 0;             // guarded by mu: 0 takes the page
};
AgentState g_agent;

int32_t AgentIndex(const OBJECT_HANDLE* h, const uint8_t*, uint32_t, int32_t, int32_t) {
  std::lock_guard<std::mutex> l(g_agent.mu);
  g_agent.urls.emplace_back(reinterpret_cast<const char*>(h->data));
  return g_agent.answer;
}
const zb::AgentIndexManager kAgentManager = {AgentIndex};

// The bar agent's side of the link, on a runtime of its own.
class FakeAgent {
 public:
  FakeAgent()
      : iface_(zb::AgentIndexServerIf(&kAgentManager)),
        server_(reinterpret_cast<const unsigned char*>("ncalrpc"), &iface_, 0, 0, nullptr, 1,
                zb::kMaxCalls, nullptr, &runtime_) {
    EXPECT_EQ(server_.start(), 0u) << server_.getStatusString();
    std::lock_guard<std::mutex> l(g_agent.mu);
    g_agent.urls.clear();
    g_agent.answer = 0;
  }
  static void Answer(int32_t answer) {
    std::lock_guard<std::mutex> l(g_agent.mu);
    g_agent.answer = answer;
  }
  static std::vector<std::string> Urls() {
    std::lock_guard<std::mutex> l(g_agent.mu);
    return std::exchange(g_agent.urls, {});
  }

 private:
  lumora::LocalRpcRuntime runtime_;
  RpcInterface iface_;
  ARpcServer server_;
};

std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = lumora::testing::TestRoot() + "/" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class IndexCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ARpcServer::SetDefaultRetryDelay(0);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      std::lock_guard<std::mutex> l(mu_);
      boxes_.push_back(r.text);
    });
  }
  void TearDown() override { lumora::SetMessageBoxSink(nullptr); }
  std::vector<std::string> Boxes() {
    std::lock_guard<std::mutex> l(mu_);
    return std::exchange(boxes_, {});
  }

  hub::testing::TestCommandHost host_;
  std::mutex mu_;
  std::vector<std::string> boxes_;  // guarded by mu_
};

TEST_F(IndexCommand, DecidesOnEachPageAndHandsOverTheIndexable) {
  FakeAgent agent;
  CPIIndex index;
  const std::string page =
      WriteFile("page.htm", "<html><head><title>T</title></head><body>words</body></html>");
  const std::string empty = WriteFile("empty.htm", "");
  const std::string local = "http://127.0.0.1:" + std::to_string(LocalServerPort()) + "/?";
  CString temp;
  ASSERT_TRUE(host_.GetTempDirectory(temp));
  std::string temp_upper(static_cast<const char*>(temp));
  for (char& c : temp_upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

  static constexpr HRESULT kFail = E_FAIL;
  const struct {
    const char* what;
    LONG kind;
    HRESULT kind_hr, file_hr, url_hr;
    std::string file, url;
    int32_t agent_answer;
    int result;
    const char* announced;  // the key the agent got, or null for none
  } kCases[] = {
      {"rich text", 3, S_OK, S_OK, S_OK, page, "http://a.example/rt", 0, 3, nullptr},
      {"no kind yet", 1, kFail, S_OK, S_OK, page, "http://a.example/nk", 0, 1, nullptr},
      {"file refused", 1, S_OK, kFail, S_OK, page, "http://a.example/fr", 0, 0, nullptr},
      {"no file yet", 2, S_OK, S_OK, S_OK, "", "http://a.example/nf", 0, 1, nullptr},
      {"URL refused", 1, S_OK, S_OK, kFail, page, "", 0, 2, nullptr},
      {"own result page without url", 1, S_OK, S_OK, S_OK, page, local + "req=r&q=x", 0, 3,
       nullptr},
      {"own page", 1, S_OK, S_OK, S_OK, page, local + "pg=q", 0, 3, nullptr},
      {"result click", 1, S_OK, S_OK, S_OK, page,
       local + "req=r&url=http%3A%2F%2Fdoc.example%2Fa%20b.htm&x=1", 0, 5,
       "http://doc.example/a b.htm"},
      {"ftp upper case", 1, S_OK, S_OK, S_OK, page, "FTP://files.example/x.htm", 0, 3, nullptr},
      {"own temporary page", 1, S_OK, S_OK, S_OK, page, "file://" + temp_upper + "/LM1.HTM", 0, 3,
       nullptr},
      {"empty cache file", 1, S_OK, S_OK, S_OK, empty, "http://a.example/empty", 0, 4, nullptr},
      {"cache file gone", 1, S_OK, S_OK, S_OK, page + ".gone", "http://a.example/gone", 0, 4,
       nullptr},
      {"plain text page", 2, S_OK, S_OK, S_OK, page, "http://a.example/t.txt", 0, 5,
       "http://a.example/t.txt"},
      {"agent refuses", 1, S_OK, S_OK, S_OK, page, "http://a.example/refused", 7, 4,
       "http://a.example/refused"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    FakeContent content;
    content.kind = c.kind;
    content.kind_hr = c.kind_hr;
    content.file_hr = c.file_hr;
    content.url_hr = c.url_hr;
    content.file = c.file;
    content.url = c.url;
    FakeAgent::Answer(c.agent_answer);
    EXPECT_EQ(index.IndexThis(&content), c.result);
    EXPECT_EQ(content.refs, 1);
    const auto urls = FakeAgent::Urls();
    if (c.announced == nullptr) {
      EXPECT_TRUE(urls.empty());
    } else {
      EXPECT_EQ(urls, std::vector<std::string>{c.announced});
    }
  }
  // Taken pages stay listed until the agent reports; a refused one is not.
  EXPECT_TRUE(index.indexer()->IsListed("http://doc.example/a b.htm"));
  EXPECT_FALSE(index.indexer()->IsListed("http://a.example/refused"));
}

TEST_F(IndexCommand, GoWithoutAPageSaysItCannotIndex) {
  CPIIndex index;
  EXPECT_FALSE(index.Go(0));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Cannot index this page."});
}

// The queue, worked by the bar window's timer on the fixture's manual clock.
class IndexQueue : public IndexCommand {
 protected:
  void SetUp() override {
    IndexCommand::SetUp();
    host_.UseContentSources(fixture_);
    fixture_.set_timer_handler([this](WPARAM id) {
      if (id != CPIIndex::kQueueTimer) return;
      if (auto* index = dynamic_cast<CPIIndex*>(host_.GetPlugIn(0))) index->ProcessIndexQueue();
    });
    index_ = std::make_unique<CPIIndex>();
    host_.SetPlugIn(0, index_.get());
    index_->AttachToManager();
  }
  void TearDown() override {
    host_.SetPlugIn(0, nullptr);
    index_.reset();
    IndexCommand::TearDown();
  }
  // The delivery takes over the reference given with the page.
  void Deliver(FakeContent& content) {
    content.AddRef();
    fixture_.mgr()->DeliverContent(content.kind, &content);
  }
  void Tick() {
    fixture_.clock().Advance(CPIIndex::kQueuePeriodMs);
    hub::testing::Pump();
  }

  // Pages outlive the command, which releases those still waiting.
  FakeContent& NewPage() { return pages_.emplace_back(); }

  hub::testing::ContentSourceFixture fixture_;
  std::deque<FakeContent> pages_;
  std::unique_ptr<CPIIndex> index_;
};

TEST_F(IndexQueue, EntriesLeaveAsTheirResultsSayAndTheTimerStopsWhenEmpty) {
  const std::string page = WriteFile("q.htm", "<html><body>queued</body></html>");
  FakeContent& never_cached = NewPage();
  FakeContent& became_rich = NewPage();
  FakeContent& empty_file = NewPage();
  FakeContent& other_kind = NewPage();
  never_cached.file = "";  // result 1 on every pass
  became_rich.file = page;
  empty_file.file = WriteFile("q-empty.htm", "");
  other_kind.kind = 3;  // not subscribed: never queued
  Deliver(never_cached);
  Deliver(became_rich);
  Deliver(empty_file);
  Deliver(other_kind);
  EXPECT_EQ(other_kind.refs, 1);
  EXPECT_EQ(index_->Waiting(), 3u);
  EXPECT_TRUE(index_->timer_set());

  became_rich.kind = 3;  // its kind changed before the pass came
  fixture_.clock().Advance(CPIIndex::kQueuePeriodMs - 1);
  hub::testing::Pump();
  EXPECT_EQ(never_cached.kind_asked, 0);  // not due yet
  Tick();
  EXPECT_EQ(became_rich.refs, 1);  // result 3: removed and released
  EXPECT_EQ(empty_file.refs, 1);   // result 4: removed and released
  EXPECT_EQ(index_->Waiting(), 1u);
  EXPECT_TRUE(index_->timer_set());

  for (int pass = 2; pass <= 10; ++pass) Tick();
  EXPECT_EQ(never_cached.refs, 2);  // ten passes: still waiting
  Tick();
  EXPECT_EQ(never_cached.kind_asked, 11);
  EXPECT_EQ(never_cached.refs, 1);  // removed after the eleventh pass
  EXPECT_EQ(index_->Waiting(), 0u);
  EXPECT_FALSE(index_->timer_set());
  Tick();
  EXPECT_EQ(never_cached.kind_asked, 11);

  // The next delivered page sets the timer again.
  Deliver(NewPage());
  EXPECT_TRUE(index_->timer_set());
}

TEST_F(IndexQueue, ManyEntriesAreAllWorkedAndTheQueueIsBounded) {
  for (size_t i = 0; i < CPIIndex::kQueueBound + 1; ++i) Deliver(NewPage());
  auto& pages = pages_;
  // The page beyond the bound is released at once.
  EXPECT_EQ(index_->Waiting(), CPIIndex::kQueueBound);
  EXPECT_EQ(pages.back().refs, 1);
  EXPECT_EQ(pages.front().refs, 2);

  Tick();  // all (far above 50) move to the main queue and are worked
  EXPECT_EQ(index_->MainQueueSize(), CPIIndex::kQueueBound);
  for (size_t i = 0; i < CPIIndex::kQueueBound; ++i) ASSERT_EQ(pages[i].kind_asked, 1) << i;

  // Ending the command releases every waiting page.
  host_.SetPlugIn(0, nullptr);
  index_.reset();
  for (const auto& p : pages) ASSERT_EQ(p.refs, 1);
}

}  // namespace
