// The converter process TIV_QUILL as the indexer drives it: through the
// indexer's converter client, with the folder agent of
// converters/quill/tests/folder_agent.cpp serving the documents. Commands
// the client never sends are written into the block by hand.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "converters/quill/QuillBlock.h"
#include "indexer/converter_client.h"
#include "indexer/tests/quill_fixture.h"
#include "indexer/tests/scoped_env.h"
#include "platform/kernel/process.h"
#include "platform/kernel/shared_memory.h"
#include "platform/kernel/sync.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"

namespace indexer {
namespace {

constexpr uint32_t kUnsafeAgent = 8;

// One object as a run takes it: OPEN, GET_ATTR, READ until the last block,
// CLOSE. `blocks` holds each READ's text.
struct Document {
  uint32_t open_status = 0;
  uint32_t doc_time = 0;
  uint32_t attr_count = 0;
  std::string attributes;
  std::vector<std::string> blocks;
  uint32_t read_status = 0;

  std::string Text() const {
    std::string all;
    for (const std::string& b : blocks) all += b;
    return all;
  }
};

// The channel's objects, opened by name beside the client's, for commands
// the client never sends.
class RawChannel {
 public:
  RawChannel() { objects_.Open(quill::QuillObjects::Mode::kExisting); }

  bool ok() const { return objects_.block() != nullptr; }
  uint8_t* block() const { return objects_.block(); }
  HANDLE rsp() const { return objects_.rsp(); }

  // Hands the command over; true once it is answered.
  bool Exchange(uint32_t command) {
    Send(command);
    return WaitForSingleObject(objects_.rsp(), 30000) == WAIT_OBJECT_0;
  }
  void Send(uint32_t command) {
    quill::PutWord(objects_.block(), quill::kCommandOffset, command);
    SetEvent(objects_.cmd());
  }
  // True once the converter has taken the command handed over; a look
  // that finds it still waiting gives it back at once.
  bool Taken() {
    if (WaitForSingleObject(objects_.cmd(), 0) != WAIT_OBJECT_0) return true;
    SetEvent(objects_.cmd());
    return false;
  }

 private:
  quill::QuillObjects objects_;
};

class QuillProgramTest : public QuillFixture {
 protected:
  void SetUp() override {
    QuillFixture::SetUp();
    if (IsSkipped()) return;
    RegisterAgent("Unsafe", kUnsafeAgent, 0);
  }

  // False at the first command without an answer.
  static bool Convert(ConverterClient* client, uint32_t type, const std::string& name,
                      Document* doc) {
    *doc = Document();
    client->EnsureRunning();
    const std::vector<uint32_t> h = Handle(name);
    if (!client->Open(type, reinterpret_cast<const OBJECT_HANDLE*>(h.data()), &doc->open_status,
                      &doc->doc_time)) {
      return false;
    }
    if (doc->open_status != 0) return true;
    uint32_t attr_status = 1;
    if (!client->GetAttr(&attr_status, &doc->attr_count, &doc->attributes)) return false;
    EXPECT_EQ(attr_status, 0u);
    for (;;) {
      std::string text;
      if (!client->Read(&doc->read_status, &text)) return false;
      if (!text.empty()) doc->blocks.push_back(text);
      if (doc->read_status != 0) break;
    }
    return client->Close();
  }
};

TEST_F(QuillProgramTest, ConvertsDocumentsOpenAttributesBlocksClose) {
  std::string big;
  for (int i = 0; big.size() < 150000; ++i) big += "word" + std::to_string(i) + " ";
  Write("small.txt", "caf\xC3\xA9 society");
  Write("big.txt", big);
  Write("page.htm", "<html><body><b>bold</b> move</body></html>");
  Write("image.bin", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));

  ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
  ASSERT_TRUE(client.SetUp());
  Document doc;

  ASSERT_TRUE(Convert(&client, kFolderAgent, "small.txt", &doc));
  EXPECT_EQ(doc.doc_time, 4242u);
  EXPECT_EQ(doc.attr_count, 2u);
  EXPECT_NE(doc.attributes.find("small.txt"), std::string::npos);
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0], "caf\xE9 society");
  EXPECT_EQ(doc.read_status, quill::kReadLastBlock);

  // Larger than one block: 0 until the last block, which answers 31; no
  // block cuts a word.
  ASSERT_TRUE(Convert(&client, kFolderAgent, "big.txt", &doc));
  ASSERT_GE(doc.blocks.size(), 3u);
  EXPECT_EQ(doc.read_status, quill::kReadLastBlock);
  EXPECT_EQ(doc.Text(), big);
  for (const std::string& b : doc.blocks) {
    EXPECT_LE(b.size(), quill::kDataSize);
    EXPECT_EQ(b.back(), ' ');
  }

  ASSERT_TRUE(Convert(&client, kFolderAgent, "page.htm", &doc));
  EXPECT_EQ(doc.Text(), "bold move ");

  // A binary document has no text and is no failure.
  ASSERT_TRUE(Convert(&client, kFolderAgent, "image.bin", &doc));
  EXPECT_TRUE(doc.blocks.empty());
  EXPECT_EQ(doc.read_status, quill::kReadLastBlock);
  EXPECT_EQ(doc.attr_count, 2u);

  static const struct {
    const char* name;
    uint32_t type;
    const char* file;
  } kRefused[] = {
      {"missing object", kFolderAgent, "absent.txt"},
      {"agent without SafeMode", kUnsafeAgent, "small.txt"},
      {"no such agent", 99, "small.txt"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Convert(&client, c.type, c.file, &doc));
    EXPECT_EQ(doc.open_status, quill::kOpenNoAgent);
  }
  EXPECT_TRUE(client.started());
  EXPECT_EQ(client.start_count(), 1u);

  // QUIT ends the converter with 0 and is not answered.
  RawChannel raw;
  ASSERT_TRUE(raw.ok());
  ResetEvent(raw.rsp());
  client.StopQuill();
  EXPECT_EQ(client.last_exit_code(), std::optional<int>(0));
  EXPECT_EQ(WaitForSingleObject(raw.rsp(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST_F(QuillProgramTest, RefusesOffsetsAndSizesOutsideTheBlock) {
  Write("small.txt", "abc");
  ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  RawChannel raw;
  ASSERT_TRUE(raw.ok());
  uint8_t* b = raw.block();

  // A handle whose size word claims more than the block holds.
  quill::PutWord(b, quill::kWord1Offset, kFolderAgent);
  quill::PutWord(b, quill::kDataOffset, quill::kMaxHandleData + 1);
  ASSERT_TRUE(raw.Exchange(quill::kQuillOpen));
  EXPECT_EQ(quill::GetWord(b, quill::kWord2Offset), quill::kOpenNoAgent);

  const std::vector<uint32_t> h = Handle("small.txt");
  uint32_t status = 1, doc_time = 0;
  ASSERT_TRUE(client.Open(kFolderAgent, reinterpret_cast<const OBJECT_HANDLE*>(h.data()), &status,
                          &doc_time));
  ASSERT_EQ(status, 0u);

  static const struct {
    uint32_t offset;
    uint32_t status;
    uint32_t bytes;
  } kReads[] = {
      {quill::kDataSize + 1, quill::kReadBadOffset, 0},
      {0xFFFFFFF0u, quill::kReadBadOffset, 0},
      {100, quill::kReadLastBlock, 3},  // text lands at 16 + 100
      {quill::kDataSize, quill::kReadLastBlock, 0},
  };
  for (const auto& r : kReads) {
    SCOPED_TRACE(r.offset);
    std::memset(b + quill::kDataOffset, 0xEE, 200);
    quill::PutWord(b, quill::kWord1Offset, r.offset);
    ASSERT_TRUE(raw.Exchange(quill::kQuillRead));
    EXPECT_EQ(quill::GetWord(b, quill::kWord2Offset), r.status);
    EXPECT_EQ(quill::GetWord(b, quill::kWord3Offset), r.bytes);
    if (r.offset == 100) {
      EXPECT_EQ(b[quill::kDataOffset + 99], 0xEE);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(b + quill::kDataOffset + 100), 3), "abc");
    }
  }
  EXPECT_TRUE(client.Close());
}

// An agent that crashes takes the converter down with it; one that throws
// is caught at the converter's top, which ends with 0. Either way the
// document fails at once and the next one gets a new converter.
TEST_F(QuillProgramTest, AFailingAgentEndsTheConverterAndTheNextObjectGetsANewOne) {
  Write("crash.txt", "never read");
  Write("throw.txt", "never read");
  Write("ok.txt", "fine");
  ConverterClient client(Options(30000));
  ASSERT_TRUE(client.SetUp());
  static const struct {
    const char* file;
    int exit_code;
  } kCases[] = {
      {"crash.txt", 128 + SIGABRT},
      {"throw.txt", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    Document doc;
    EXPECT_FALSE(Convert(&client, kFolderAgent, c.file, &doc));
    EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kEnded);
    EXPECT_FALSE(client.started());
    const pid_t failed = *client.pid();
    ASSERT_TRUE(Convert(&client, kFolderAgent, "ok.txt", &doc));
    EXPECT_EQ(doc.Text(), "fine");
    EXPECT_NE(*client.pid(), failed);
    EXPECT_EQ(client.last_exit_code(), std::optional<int>(c.exit_code));
  }
}

TEST_F(QuillProgramTest, UnknownCommandStopsServingWithoutEnding) {
  // The client's wait is real time here: the converter, idle, answers
  // nothing however long it runs. Its first answer, from a converter that
  // may be slow to start on a busy machine, is waited for on the raw
  // channel's long wait instead.
  ConverterClient client(Options(1000));
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  RawChannel raw;
  ASSERT_TRUE(raw.ok());
  // Up and serving.
  ASSERT_TRUE(raw.Exchange(quill::kQuillClose));
  raw.Send(1);  // there is no command 1
  ASSERT_TRUE(lumora::testing::Eventually([&] { return raw.Taken(); }));
  EXPECT_FALSE(client.Close());
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kTimedOut);
  const pid_t pid = *client.pid();
  const auto alive = lumora::FindProcessesByName("TIV_QUILL");
  EXPECT_EQ(std::count(alive.begin(), alive.end(), pid), 1);
}

TEST_F(QuillProgramTest, WmQuitEndsTheConverterWhileItWaits) {
  ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
  ASSERT_TRUE(client.SetUp());
  client.EnsureRunning();
  // The converter's main thread id is its process id; it publishes the
  // thread once it is up.
  const DWORD tid = static_cast<DWORD>(*client.pid());
  ASSERT_TRUE(lumora::testing::Eventually(
      [&] { return PostThreadMessage(tid, WM_QUIT, 0, 0) != FALSE; }, std::chrono::seconds(5)));
  // Commands are answered until the quit is taken, then the end is seen.
  ASSERT_TRUE(
      lumora::testing::Eventually([&] { return !client.Close(); }, std::chrono::seconds(5)));
  EXPECT_EQ(client.last_wait(), ConverterClient::Wait::kEnded);
  client.StopQuill();
  EXPECT_EQ(client.last_exit_code(), std::optional<int>(0));
}

// The nice value of thread `tid`: field 19 of /proc/<tid>/stat, counted
// after the command name, which may itself hold spaces.
std::optional<int> NiceOf(pid_t tid) {
  std::ifstream in("/proc/" + std::to_string(tid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));  // field 3 onwards
  std::string field;
  for (int n = 3; n <= 19 && fields >> field; ++n) {
    if (n == 19) return std::stoi(field);
  }
  return std::nullopt;
}

// The converter is started from a thread at a nice value below the
// background work's, which it inherits: only its own lowering brings it
// there. The test programs' stand-in value (0) leaves it where it started.
TEST_F(QuillProgramTest, ConverterRunsAtTheLowestPriority) {
  const auto own = NiceOf(static_cast<pid_t>(syscall(SYS_gettid)));
  ASSERT_TRUE(own.has_value());
  if (*own >= lumora::kBackgroundNice - 1)
    GTEST_SKIP() << "this runner is already at nice " << *own << "; no lower start to raise";
  const int start_nice = std::max(*own, lumora::kBackgroundNice / 2);
  struct Case {
    const char* named;  // the environment's stand-in for the background value
    int expected;
  };
  const Case cases[] = {{"", lumora::kBackgroundNice}, {"0", start_nice}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("named \"") + c.named + "\"");
    brindo::testing::ScopedEnv named(lumora::kBackgroundNiceVariable, c.named);
    std::optional<int> parent, child;
    std::thread starter([&] {
      const auto tid = static_cast<id_t>(syscall(SYS_gettid));
      ASSERT_EQ(setpriority(PRIO_PROCESS, tid, start_nice), 0);
      parent = NiceOf(static_cast<pid_t>(tid));
      ConverterClient client(Options(ConverterClient::kDefaultWaitMs));
      ASSERT_TRUE(client.SetUp());
      client.EnsureRunning();
      ASSERT_TRUE(client.Close());  // up and serving
      child = NiceOf(*client.pid());
    });
    starter.join();
    EXPECT_EQ(parent, std::optional<int>(start_nice));
    EXPECT_EQ(child, std::optional<int>(c.expected));
  }
}

}  // namespace
}  // namespace indexer
