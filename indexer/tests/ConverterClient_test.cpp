// The converter client against the real converter process
// (tests/quill_fixture.h).
#include "indexer/converter_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "converters/quill/QuillBlock.h"
#include "converters/quill/tests/hung_converter.h"
#include "indexer/doc_data.h"
#include "indexer/tests/quill_fixture.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/kernel/work_count.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"

namespace indexer {
namespace {

class ConverterClientTest : public QuillFixture {
 protected:
  // Open, attributes, blocks until the last, close: the run's order.
  // False at the first command without an answer.
  static bool Convert(ConverterClient* client, const std::string& name, std::string* text,
                      std::vector<Attribute>* attrs = nullptr, size_t* blocks = nullptr) {
    client->EnsureRunning();
    const std::vector<uint32_t> h = Handle(name);
    uint32_t status = 1, doc_time = 0, count = 0;
    if (!client->Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h.data()), &status,
                      &doc_time)) {
      return false;
    }
    EXPECT_EQ(status, 0u);
    std::string record;
    if (!client->GetAttr(&status, &count, &record)) return false;
    EXPECT_EQ(status, 0u);
    std::vector<Attribute> read;
    EXPECT_TRUE(ReadAttributesChecked(record, count, &read));
    if (attrs != nullptr) *attrs = read;
    text->clear();
    size_t n = 0;
    status = 0;
    std::string block;
    while (status == 0) {
      if (!client->Read(&status, &block)) return false;
      if ((status != 0 && status != 31) || block.empty()) break;
      *text += block;
      ++n;
    }
    if (blocks != nullptr) *blocks = n;
    return client->Close();
  }

  // OPEN of a document that hangs the converter (the test agent hangs in
  // opening "hang*"); false once the client gives up on it.
  bool OpenHanging(ConverterClient* client) {
    Write("hang.txt", "never read");
    client->EnsureRunning();
    const std::vector<uint32_t> h = Handle("hang.txt");
    uint32_t status = 1, doc_time = 0;
    return client->Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h.data()), &status,
                        &doc_time);
  }
};

// Waits until `pid` is (or is no longer) listed among this user's
// converters; a process just started shows its name once it has exec'd.
bool WaitListed(pid_t pid, bool listed) {
  return lumora::testing::Eventually(
      [&] {
        const auto named = lumora::FindProcessesByName("TIV_QUILL");
        return (std::count(named.begin(), named.end(), pid) == 1) == listed;
      },
      std::chrono::seconds(5));
}

// True once the channel's block, read through a mapping of our own, shows
// the client's OPEN of `name` or a READ: the command that the converter
// sits in when a document hangs it.
bool SentOpenOrRead(const std::string& name) {
  const lumora::UniqueView block =
      lumora::MapNamedBlock(quill::kBlockName, FILE_MAP_READ, quill::kBlockSize);
  if (!block) return false;
  const uint32_t command = quill::GetWord(block.get(), quill::kCommandOffset);
  const std::string handle(reinterpret_cast<const char*>(block.get()) + quill::kDataOffset + 4,
                           name.size() + 1);
  return command == quill::kQuillRead ||
         (command == quill::kQuillOpen && handle == std::string(name.c_str(), name.size() + 1));
}

TEST_F(ConverterClientTest, ConvertsDocumentsThroughTheChannel) {
  std::string big;
  for (int i = 0; big.size() < 140000; ++i) big += "word" + std::to_string(i) + " ";
  Write("small.txt", "Hello world");
  Write("big.txt", big);

  ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
  ASSERT_TRUE(client.SetUp());
  std::string text;
  std::vector<Attribute> attrs;
  size_t blocks = 0;
  ASSERT_TRUE(Convert(&client, "small.txt", &text, &attrs, &blocks));
  EXPECT_EQ(text, "Hello world");
  EXPECT_EQ(blocks, 1u);
  EXPECT_FALSE(attrs.empty());

  ASSERT_TRUE(Convert(&client, "big.txt", &text, nullptr, &blocks));
  EXPECT_EQ(text, big);
  EXPECT_GE(blocks, 3u);
  EXPECT_EQ(client.start_count(), 1u);  // kept between objects

  // Refused objects answer a status and leave the converter serving.
  const std::vector<uint32_t> missing = Handle("absent.txt");
  uint32_t status = 0, doc_time = 0;
  ASSERT_TRUE(client.Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(missing.data()),
                          &status, &doc_time));
  EXPECT_NE(status, 0u);
  // A handle longer than the block is not sent.
  std::vector<uint32_t> huge(70000 / 4, 0);
  huge[0] = 70000 - 4;
  ASSERT_TRUE(client.Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(huge.data()),
                          &status, &doc_time));
  EXPECT_EQ(status, ConverterClient::kOpenRefused);
  EXPECT_TRUE(client.started());

  // The child is recorded while it runs, for a later run to end should
  // this one crash. Stopped and seen ended, it leaves the record, and no
  // process is listed: nothing is left to end.
  const pid_t pid = *client.pid();
  const auto recorded = [pid] {
    std::ifstream in(lumora::RuntimeDir() + "/" + ConverterClient::kPidListName);
    for (long long p = 0; in >> p;) {
      if (p == pid) return true;
    }
    return false;
  };
  EXPECT_TRUE(recorded());
  const size_t listings = lumora::CountOf(lumora::kProcessListings);
  client.StopQuill();
  EXPECT_EQ(lumora::CountOf(lumora::kProcessListings), listings);
  EXPECT_FALSE(client.started());
  EXPECT_TRUE(WaitListed(pid, false));
  EXPECT_FALSE(recorded());
}

TEST_F(ConverterClientTest, KilledConverterFailsTheDocumentAtOnceAndIsReplaced) {
  Write("hang.txt", "never read");
  Write("ok.txt", "fine");
  // Far longer than the kill takes: the child's end, not the time-out,
  // must end the wait.
  ConverterClient client(Options(30000));
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  const pid_t pid = *client.pid();
  std::thread killer([pid] {
    // The converter hangs in opening the document while the client waits.
    EXPECT_TRUE(lumora::testing::Eventually([] { return SentOpenOrRead("hang.txt"); }));
    lumora::EndProcess(pid);
  });
  const auto start = std::chrono::steady_clock::now();
  std::string text;
  EXPECT_FALSE(Convert(&client, "hang.txt", &text));
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kEnded);
  EXPECT_FALSE(client.started());

  ASSERT_TRUE(Convert(&client, "ok.txt", &text));
  EXPECT_EQ(text, "fine");
  EXPECT_EQ(client.start_count(), 2u);
  EXPECT_NE(*client.pid(), pid);

  // Killed between two blocks of a long document: the next READ fails.
  std::string big;
  for (int i = 0; big.size() < 140000; ++i) big += "word" + std::to_string(i) + " ";
  Write("big.txt", big);
  const std::vector<uint32_t> h = Handle("big.txt");
  uint32_t status = 1, doc_time = 0, count = 0;
  std::string record;
  ASSERT_TRUE(client.Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h.data()), &status,
                          &doc_time));
  ASSERT_TRUE(client.GetAttr(&status, &count, &record));
  ASSERT_TRUE(client.Read(&status, &text));
  ASSERT_EQ(status, 0u);  // more follows
  ASSERT_EQ(lumora::EndProcess(*client.pid()), ERROR_SUCCESS);
  EXPECT_FALSE(client.Read(&status, &text));
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kEnded);
  EXPECT_FALSE(client.started());
  ASSERT_TRUE(Convert(&client, "ok.txt", &text));
  EXPECT_EQ(client.start_count(), 3u);
}

TEST_F(ConverterClientTest, SilentOrMissingConverterIsMarkedDead) {
  Write("hang.txt", "never read");
  Write("ok.txt", "fine");
  // The command waits time out only once the converter is seen hung; the
  // wait's real-time part bounds a converter's end after QUIT.
  ConverterClient client(Options(2500));
  ASSERT_TRUE(client.SetUp());
  HungConverterClock clock([&] {
    const std::optional<pid_t> pid = client.pid();
    return pid.has_value() && quill::HungConverter(folder_, "hang.txt") == pid;
  });
  std::string text;
  EXPECT_FALSE(Convert(&client, "hang.txt", &text));
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kTimedOut);
  EXPECT_FALSE(client.started());
  const pid_t hung = *client.pid();
  // The next object stops the hung one (QUIT unanswered, then by id).
  ASSERT_TRUE(Convert(&client, "ok.txt", &text));
  EXPECT_EQ(text, "fine");
  EXPECT_NE(*client.pid(), hung);
  const auto alive = lumora::FindProcessesByName("TIV_QUILL");
  EXPECT_EQ(std::count(alive.begin(), alive.end(), hung), 0);

  ConverterClient missing({lumora::testing::TestRoot() + "/no/TIV_QUILL", 700, false});
  ASSERT_TRUE(missing.SetUp());
  EXPECT_FALSE(missing.StartQuill());
  EXPECT_FALSE(missing.started());
  uint32_t status = 0;
  EXPECT_FALSE(missing.Read(&status, &text));
  EXPECT_EQ(missing.last_wait(), ConverterClient::Wait::kFailed);
}

TEST_F(ConverterClientTest, LeftoversOfACrashAreEndedButNoOtherConverter) {
  auto unrelated = lumora::Process::Start({lumora::testing::BinDir() + "/TIV_QUILL"});
  ASSERT_TRUE(unrelated);
  lumora::testing::ProcessGuard end_unrelated(*unrelated);
  // Two runs that "crashed": their converters stay behind, recorded.
  std::vector<std::unique_ptr<ConverterClient>> crashed;
  std::vector<pid_t> leftovers;
  for (int i = 0; i < 2; ++i) {
    crashed.push_back(std::make_unique<ConverterClient>(Options(700)));
    ASSERT_TRUE(crashed.back()->StartQuill());
    leftovers.push_back(*crashed.back()->pid());
    crashed.back()->AbandonChildForTest();
  }
  for (pid_t p : leftovers) ASSERT_TRUE(WaitListed(p, true));
  ASSERT_TRUE(WaitListed(unrelated->pid(), true));

  ConverterClient client(Options(700));
  client.StopQuill();
  for (pid_t p : leftovers) EXPECT_TRUE(WaitListed(p, false));
  EXPECT_TRUE(unrelated->Running());
}

// An indexer killed between starting its converter and recording it
// leaves a converter nobody ends. It ends by itself, and no command of the
// next indexer's converter is lost to it: the one left behind serves a
// folder of its own, so that any command it took would show in the texts.
TEST_F(ConverterClientTest, AConverterWhoseIndexerDiedServesNobody) {
  constexpr int kDocs = 20;
  const std::string left_folder = folder_ + "/left";
  std::filesystem::create_directories(left_folder);
  for (int i = 0; i < kDocs; ++i) {
    Write("d" + std::to_string(i) + ".txt", "text " + std::to_string(i));
    Write("left/d" + std::to_string(i) + ".txt", "left behind " + std::to_string(i));
  }
  const CString agent_key = CString(kAgentsKey) + "\\Folder";
  SetRegValue(agent_key, "Folder", CString(left_folder.c_str()));
  ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
  ASSERT_TRUE(client.SetUp());
  const std::string pid_file = lumora::testing::TestRoot() + "/orphan.pid";
  auto indexer = lumora::Process::Start({lumora::testing::BinDir() + "/lumora_helper", "spawn",
                                         pid_file, lumora::testing::BinDir() + "/TIV_QUILL"});
  ASSERT_TRUE(indexer);
  lumora::testing::ProcessGuard end_indexer(*indexer);
  pid_t orphan = 0;
  ASSERT_TRUE(lumora::testing::Eventually([&] { return bool(std::ifstream(pid_file) >> orphan); }));
  ASSERT_TRUE(WaitListed(orphan, true));
  // While its indexer lives it serves, from its own folder: an OPEN
  // answered shows its agents loaded and its wait on the channel begun.
  {
    quill::QuillObjects channel;
    ASSERT_TRUE(channel.Open(quill::QuillObjects::Mode::kExisting));
    HANDLE cmd = channel.cmd();
    HANDLE rsp = channel.rsp();
    uint8_t* block = channel.block();
    const std::vector<uint32_t> h = Handle("d0.txt");
    quill::PutWord(block, quill::kWord1Offset, kFolderAgent);
    std::memcpy(block + quill::kDataOffset, h.data(), 4 + h[0]);
    for (uint32_t command : {quill::kQuillOpen, quill::kQuillClose}) {
      quill::PutWord(block, quill::kCommandOffset, command);
      SetEvent(cmd);
      ASSERT_EQ(WaitForSingleObject(rsp, 60000), WAIT_OBJECT_0);
      if (command == quill::kQuillOpen) {
        EXPECT_EQ(quill::GetWord(block, quill::kWord2Offset), 0u);
      }
    }
  }
  SetRegValue(agent_key, "Folder", CString(folder_.c_str()));
  lumora::EndProcess(indexer->pid());
  ASSERT_EQ(indexer->Wait(5000), WAIT_OBJECT_0);

  for (int i = 0; i < kDocs; ++i) {
    std::string text;
    ASSERT_TRUE(Convert(&client, "d" + std::to_string(i) + ".txt", &text)) << i;
    EXPECT_EQ(text, "text " + std::to_string(i));
  }
  EXPECT_EQ(client.start_count(), 1u);
  EXPECT_TRUE(WaitListed(orphan, false));
}

TEST_F(ConverterClientTest, MessagesAreServedDuringAWaitWhichThenStartsAgain) {
  ConverterClient client(Options(600));
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  int fired = 0;
  lumora::SetTimerCallback(0, 1, 400, [&fired](HWND, UINT id) {
    ++fired;
    KillTimer(0, id);
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(OpenHanging(&client));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kTimedOut);
  // 400 ms to the timer, then the full 600 ms again.
  EXPECT_GE(waited, std::chrono::milliseconds(950));
}

// A quit that comes while a command waits stays for the thread's own loop.
TEST_F(ConverterClientTest, AQuitDuringAWaitIsLeftForTheThreadsLoop) {
  ConverterClient client(Options(600));
  ASSERT_TRUE(client.SetUp());
  PostQuitMessage(5);
  EXPECT_FALSE(OpenHanging(&client));
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kTimedOut);
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
}  // namespace indexer

namespace indexer {
namespace {

// A converter of the test's own: a child that only lives, and a thread of
// the test that answers on the channel with the counts given.
TEST(ConverterClient, CountsPastTheBlockAreFailedAnswers) {
  const std::string script = lumora::testing::TestRoot() + "/fake_converter";
  std::ofstream(script) << "#!/bin/sh\nexec sleep 60\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);

  ConverterClient client({script, 1000, false});
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  ASSERT_TRUE(client.started());

  static const struct {
    const char* name;
    uint32_t command;
    uint32_t status;
    uint32_t bytes;
    bool answered;
  } kCases[] = {
      {"attributes fill the block", quill::kQuillGetAttr, 0, quill::kDataSize, true},
      {"attributes past the block", quill::kQuillGetAttr, 0, quill::kDataSize + 1, false},
      {"attribute failure ignores the count", quill::kQuillGetAttr, 5, 0xFFFFFFFF, true},
      {"text fills the block", quill::kQuillRead, 31, quill::kDataSize, true},
      {"text past the block", quill::kQuillRead, 0, 0xFFFFFFF0, false},
      {"read failure ignores the count", quill::kQuillRead, 6, 0xFFFFFFFF, true},
  };
  quill::QuillObjects channel;
  ASSERT_TRUE(channel.Open(quill::QuillObjects::Mode::kExisting));
  HANDLE cmd = channel.cmd();
  HANDLE rsp = channel.rsp();
  uint8_t* block = channel.block();

  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    client.EnsureRunning();
    std::thread fake([&] {
      ASSERT_EQ(WaitForSingleObject(cmd, 5000), WAIT_OBJECT_0);
      EXPECT_EQ(quill::GetWord(block, quill::kCommandOffset), c.command);
      const bool attr = c.command == quill::kQuillGetAttr;
      quill::PutWord(block, attr ? quill::kWord1Offset : quill::kWord2Offset, c.status);
      quill::PutWord(block, attr ? quill::kWord2Offset : quill::kWord1Offset, 1);
      quill::PutWord(block, quill::kWord3Offset, c.bytes);
      SetEvent(rsp);
    });
    uint32_t status = 0, count = 0;
    std::string data;
    const bool answered = c.command == quill::kQuillGetAttr ? client.GetAttr(&status, &count, &data)
                                                            : client.Read(&status, &data);
    fake.join();
    EXPECT_EQ(answered, c.answered);
    EXPECT_EQ(client.started(), c.answered);
    if (answered && (c.status == 0 || c.status == 31)) {
      EXPECT_EQ(data.size(), c.bytes);
    }
  }
}

}  // namespace
}  // namespace indexer
