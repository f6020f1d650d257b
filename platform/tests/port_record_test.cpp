#include "platform/net/port_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

// Above any pid the kernel hands out (pid_max is at most 2^22).
constexpr long kNoSuchPid = 0x7ffffff0;

std::string RecordPath() { return testing::TestRoot() + "/server.port"; }

void WriteRecord(const std::string& text) { std::ofstream(RecordPath()) << text; }

bool RecordExists() { return std::ifstream(RecordPath()).good(); }

TEST(PortRecordTest, PublishedRecordIsReadBackInItsFormat) {
  ASSERT_TRUE(PublishPortRecord(RecordPath(), 8123));
  std::ifstream in(RecordPath());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "8123 " + std::to_string(getpid()) + "\n");
  EXPECT_EQ(ReadLivePortRecord(RecordPath()), 8123);
}

// A record counts only when well formed and while its process lives.
TEST(PortRecordTest, ReadsOnlyWellFormedRecordsOfLiveProcesses) {
  const std::string live = std::to_string(getppid());
  const struct {
    const char* name;
    std::string text;  // empty: no file
    uint16_t port;
  } cases[] = {
      {"live", "4000 " + live + "\n", 4000},
      {"no newline", "65535 " + live, 65535},
      {"missing", "", 0},
      {"ended process", "4000 " + std::to_string(kNoSuchPid) + "\n", 0},
      {"port zero", "0 " + live + "\n", 0},
      {"port too big", "65536 " + live + "\n", 0},
      {"negative pid", "4000 -5\n", 0},
      {"no pid", "4000\n", 0},
      {"words", "port pid\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(RecordPath().c_str());
    if (!c.text.empty()) WriteRecord(c.text);
    EXPECT_EQ(ReadLivePortRecord(RecordPath()), c.port);
  }
}

// Only this process's own record (for the port given, unless 0) is removed.
TEST(PortRecordTest, WithdrawRemovesOnlyThisProcesssOwnRecord) {
  const std::string self = std::to_string(getpid());
  const struct {
    std::string text;
    uint16_t port;
    bool removed;
  } cases[] = {
      {"4000 " + self + "\n", 0, true},
      {"4000 " + self + "\n", 4000, true},
      {"4000 " + self + "\n", 4001, false},
      {"4000 " + std::to_string(getppid()) + "\n", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " withdrawing " + std::to_string(c.port));
    WriteRecord(c.text);
    WithdrawPortRecord(RecordPath(), c.port);
    EXPECT_EQ(RecordExists(), !c.removed);
  }
}

}  // namespace
}  // namespace lumora
