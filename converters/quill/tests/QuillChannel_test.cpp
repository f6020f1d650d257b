// The converter process driven through the real channel, with the folder
// agent of tests/folder_agent.cpp serving the documents.
#include "converters/quill/QuillChannel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/reg_helpers.h"
#include "converters/quill/tests/hung_converter.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/testing/scoped_clock.h"
#include "platform/testing/test_root.h"

namespace quill {
namespace {

constexpr uint32_t kFolderAgent = 7;
constexpr uint32_t kUnsafeAgent = 8;

class QuillChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = lumora::testing::TestRoot() + "/docs";
    std::filesystem::create_directories(folder_);
    SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
    SetRegValue(kProductRoot, "BasePath", CString(lumora::testing::TestRoot()));
    Register("Folder", kFolderAgent, 1);
    Register("Unsafe", kUnsafeAgent, 0);
  }

  void Register(const char* name, uint32_t type, uint32_t safe_mode) {
    const CString key = CString(kAgentsKey) + "\\" + name;
    SetRegValue(key, "DLL", CString("TIV_QUILLTESTAGENT.so"));
    SetRegValue(key, "Type", type);
    SetRegValue(key, "Enable", 1u);
    SetRegValue(key, "SafeMode", safe_mode);
    SetRegValue(key, "Folder", CString(folder_.c_str()));
  }

  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
  }

  // An OBJECT_HANDLE holding the file name with its NUL.
  static std::vector<uint32_t> Handle(const std::string& name) {
    std::vector<uint32_t> words(2 + name.size() / 4 + 1, 0);
    auto* h = reinterpret_cast<OBJECT_HANDLE*>(words.data());
    h->size = static_cast<uint32_t>(name.size() + 1);
    std::memcpy(h->data, name.c_str(), name.size() + 1);
    return words;
  }
  static const OBJECT_HANDLE* H(const std::vector<uint32_t>& words) {
    return reinterpret_cast<const OBJECT_HANDLE*>(words.data());
  }

  QuillChannel::Options Options(DWORD wait_ms = QuillChannel::kDefaultWaitMs) {
    return {lumora::testing::BinDir() + "/TIV_QUILL", wait_ms, nullptr};
  }

  static std::string Joined(const QuillChannel::Document& doc) {
    std::string all;
    for (const std::string& b : doc.blocks) all += b;
    return all;
  }

  std::string folder_;
};

std::string BigText() {
  std::string text;
  for (int i = 0; text.size() < 150000; ++i) text += "word" + std::to_string(i) + " ";
  return text;
}

TEST_F(QuillChannelTest, ConvertsDocumentsOpenAttributesBlocksClose) {
  const std::string big = BigText();
  Write("small.txt", "caf\xC3\xA9 society");
  Write("big.txt", big);
  Write("page.htm", "<html><body><b>bold</b> move</body></html>");
  Write("image.bin", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));

  QuillChannel channel(Options());
  ASSERT_TRUE(channel.ok());
  QuillChannel::Document doc;

  ASSERT_EQ(channel.Convert(kFolderAgent, H(Handle("small.txt")), &doc),
            QuillChannel::Outcome::kConverted);
  EXPECT_EQ(doc.doc_time, 4242u);
  EXPECT_EQ(doc.attr_status, 0u);
  EXPECT_EQ(doc.attr_count, 2u);
  EXPECT_NE(doc.attributes.find("small.txt"), std::string::npos);
  ASSERT_EQ(doc.blocks.size(), 1u);
  EXPECT_EQ(doc.blocks[0], "caf\xE9 society");
  EXPECT_EQ(doc.read_status, kReadLastBlock);

  // Larger than one block: 0 until the last block, which answers 31; no
  // block cuts a word.
  ASSERT_EQ(channel.Convert(kFolderAgent, H(Handle("big.txt")), &doc),
            QuillChannel::Outcome::kConverted);
  ASSERT_GE(doc.blocks.size(), 3u);
  EXPECT_EQ(doc.read_status, kReadLastBlock);
  EXPECT_EQ(Joined(doc), big);
  for (const std::string& b : doc.blocks) {
    EXPECT_LE(b.size(), kDataSize);
    EXPECT_EQ(b.back(), ' ');
  }

  ASSERT_EQ(channel.Convert(kFolderAgent, H(Handle("page.htm")), &doc),
            QuillChannel::Outcome::kConverted);
  EXPECT_EQ(Joined(doc), "bold move ");

  // A binary document has no text and is no failure.
  ASSERT_EQ(channel.Convert(kFolderAgent, H(Handle("image.bin")), &doc),
            QuillChannel::Outcome::kConverted);
  EXPECT_TRUE(doc.blocks.empty());
  EXPECT_EQ(doc.read_status, kReadLastBlock);
  EXPECT_EQ(doc.attr_count, 2u);

  static const struct {
    const char* name;
    uint32_t type;
    std::string file;
  } kRefused[] = {
      {"missing object", kFolderAgent, "absent.txt"},
      {"agent without SafeMode", kUnsafeAgent, "small.txt"},
      {"no such agent", 99, "small.txt"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(channel.Convert(c.type, H(Handle(c.file)), &doc), QuillChannel::Outcome::kOpenFailed);
    EXPECT_EQ(doc.open_status, kOpenNoAgent);
  }
  EXPECT_TRUE(channel.alive());

  // QUIT ends the converter with 0 and is not answered.
  HANDLE rsp = OpenEvent(EVENT_ALL_ACCESS, FALSE, kRspEventName);
  ASSERT_NE(rsp, nullptr);
  channel.Stop();
  EXPECT_FALSE(channel.alive());
  EXPECT_EQ(channel.last_exit_code(), 0);
  EXPECT_EQ(WaitForSingleObject(rsp, 0), WAIT_TIMEOUT);
  CloseHandle(rsp);
}

TEST_F(QuillChannelTest, RefusesOffsetsAndSizesOutsideTheBlock) {
  Write("small.txt", "abc");
  QuillChannel channel(Options());
  ASSERT_TRUE(channel.Start());
  uint8_t* b = channel.block();

  // A handle whose size word claims more than the block holds.
  PutWord(b, kWord1Offset, kFolderAgent);
  PutWord(b, kDataOffset, kMaxHandleData + 1);
  ASSERT_TRUE(channel.Exchange(kQuillOpen));
  EXPECT_EQ(GetWord(b, kWord2Offset), kOpenNoAgent);

  uint32_t status = 1, doc_time = 0;
  ASSERT_TRUE(channel.Open(kFolderAgent, H(Handle("small.txt")), &status, &doc_time));
  ASSERT_EQ(status, 0u);

  static const struct {
    uint32_t offset;
    uint32_t status;
    uint32_t bytes;
  } kReads[] = {
      {kDataSize + 1, kReadBadOffset, 0},
      {0xFFFFFFF0u, kReadBadOffset, 0},
      {100, kReadLastBlock, 3},  // text lands at 16 + 100
      {kDataSize, kReadLastBlock, 0},
  };
  for (const auto& r : kReads) {
    SCOPED_TRACE(r.offset);
    std::memset(b + kDataOffset, 0xEE, 200);
    PutWord(b, kWord1Offset, r.offset);
    ASSERT_TRUE(channel.Exchange(kQuillRead));
    EXPECT_EQ(GetWord(b, kWord2Offset), r.status);
    EXPECT_EQ(GetWord(b, kWord3Offset), r.bytes);
    if (r.offset == 100) {
      EXPECT_EQ(b[kDataOffset + 99], 0xEE);
      EXPECT_EQ(std::string(reinterpret_cast<char*>(b + kDataOffset + 100), 3), "abc");
    }
  }
  EXPECT_TRUE(channel.Close());
}

// The channel's waits below run on a clock that stands still, so that no
// command times out because the machine is slow; a test moves it on in
// steps far smaller than the wait, and only once it has seen the converter
// stop serving. The wait's real-time part is the bound on a converter's end.
constexpr DWORD kShortWaitMs = 1500;
constexpr uint64_t kClockStepMs = 100;

TEST_F(QuillChannelTest, HungOrEndedConverterFailsTheDocumentAndIsReplaced) {
  Write("hang.txt", "never read");
  Write("crash.txt", "never read");
  Write("ok.txt", "fine");
  lumora::ManualClock clock;
  lumora::testing::ScopedClock scoped(&clock);
  std::optional<pid_t> waited_on;  // the converter of the command under way
  QuillChannel::Options options = Options(kShortWaitMs);
  options.pump = [&] {
    if (waited_on && HungConverter(folder_, "hang.txt") == waited_on) clock.Advance(kClockStepMs);
  };
  QuillChannel channel(options);
  const auto convert = [&](const char* file, QuillChannel::Document* doc) {
    // Started here, so that the pump knows which converter it waits for.
    if (!channel.alive()) {
      EXPECT_TRUE(channel.Start());
    }
    waited_on = channel.pid();
    return channel.Convert(kFolderAgent, H(Handle(file)), doc);
  };
  QuillChannel::Document doc;

  static const struct {
    const char* file;
    QuillChannel::Wait wait;
  } kCases[] = {
      {"hang.txt", QuillChannel::Wait::kTimedOut},
      {"crash.txt", QuillChannel::Wait::kEnded},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(convert(c.file, &doc), QuillChannel::Outcome::kFailed);
    EXPECT_EQ(channel.last_wait(), c.wait);
    EXPECT_FALSE(channel.alive());
    // The next object starts a new converter.
    ASSERT_EQ(convert("ok.txt", &doc), QuillChannel::Outcome::kConverted);
    EXPECT_EQ(Joined(doc), "fine");
  }

  // Killed from outside between two objects.
  ASSERT_TRUE(channel.alive());
  ASSERT_EQ(lumora::EndProcess(*channel.pid()), ERROR_SUCCESS);
  EXPECT_EQ(channel.Convert(kFolderAgent, H(Handle("ok.txt")), &doc),
            QuillChannel::Outcome::kFailed);
  EXPECT_EQ(channel.last_wait(), QuillChannel::Wait::kEnded);
}

TEST_F(QuillChannelTest, UnknownCommandStopsServingWithoutEnding) {
  lumora::ManualClock clock;
  lumora::testing::ScopedClock scoped(&clock);
  HANDLE cmd = nullptr;
  bool armed = false;
  QuillChannel::Options options = Options(kShortWaitMs);
  options.pump = [&] {
    if (!armed) return;
    // The command event is clear once the converter has taken the command;
    // when it is still set, the take here is given back at once.
    if (WaitForSingleObject(cmd, 0) == WAIT_OBJECT_0) {
      SetEvent(cmd);
      return;
    }
    clock.Advance(kClockStepMs);  // taken, unanswered, and the converter still runs
  };
  QuillChannel channel(options);
  cmd = OpenEvent(EVENT_ALL_ACCESS, FALSE, kCmdEventName);
  ASSERT_NE(cmd, nullptr);
  ASSERT_TRUE(channel.Start());
  ASSERT_TRUE(channel.Exchange(kQuillClose));  // up and serving
  armed = true;
  EXPECT_FALSE(channel.Exchange(1));  // there is no command 1
  // Still running when the wait ran out: it idles rather than ends.
  EXPECT_EQ(channel.last_wait(), QuillChannel::Wait::kTimedOut);
  EXPECT_FALSE(channel.alive());
  CloseHandle(cmd);
}

TEST_F(QuillChannelTest, WmQuitEndsTheConverterWhileItWaits) {
  QuillChannel channel(Options());
  ASSERT_TRUE(channel.Start());
  // The converter's main thread id is its process id; it publishes the
  // thread once it is up.
  const DWORD tid = static_cast<DWORD>(*channel.pid());
  ASSERT_TRUE(lumora::testing::Eventually(
      [&] { return PostThreadMessage(tid, WM_QUIT, 0, 0) != FALSE; }, std::chrono::seconds(5)));
  // Commands are answered until the quit is taken, then the end is seen.
  ASSERT_TRUE(lumora::testing::Eventually([&] { return !channel.Exchange(kQuillClose); },
                                          std::chrono::seconds(5)));
  EXPECT_EQ(channel.last_wait(), QuillChannel::Wait::kEnded);
}

// The nice value of `pid`'s main thread: field 19 of /proc/<pid>/stat,
// counted after the command name, which may itself hold spaces.
std::optional<int> NiceOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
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

TEST_F(QuillChannelTest, ConverterRunsAtTheLowestPriority) {
  QuillChannel channel(Options());
  ASSERT_TRUE(channel.Start());
  ASSERT_TRUE(channel.Exchange(kQuillClose));  // up and serving
  const auto pid = channel.pid();
  ASSERT_TRUE(pid.has_value());
  EXPECT_EQ(NiceOf(*pid), std::optional<int>(19));
}

}  // namespace
}  // namespace quill
