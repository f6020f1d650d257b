#include "dispatcher/CLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "dispatcher/tests/dispatcher_fixture.h"

namespace {

using namespace dispatcher_test;

TEST(CLog, LogSettingGatesMessagesButNeverErrors) {
  for (uint32_t setting : {0u, 1u}) {
    SCOPED_TRACE(setting);
    InstallSettings(MakeTemplate({}), {{"Log", setting}});
    CLog log;
    ASSERT_EQ(log.Open(), 1);
    log.LogError("/src/dispatcher/a.cpp", 12, "boom");
    log.LogMessage("a.cpp", 13, "note");
    log.LogSocketError("a.cpp", 14, 10060);
    log.LogErrorCode("a.cpp", 15, 103);
    log.LogErrorCode("a.cpp", 16, 77);
    log.Close();
    std::string text = ReadFile(DataDir() + "/logs/Dispatcher.log");
    EXPECT_TRUE(std::regex_search(
        text,
        std::regex("^Log file created \\d\\d [A-Z][a-z]{2}, \\d{4} at \\d\\d:\\d\\d\\.\\d\\d\n")))
        << text;
    EXPECT_TRUE(
        std::regex_search(text, std::regex("\n\\d\\d:\\d\\d\\.\\d\\d  Err:\ta\\.cpp: 12 - boom\n")))
        << text;
    EXPECT_NE(text.find("Err:\ta.cpp: 15 - Couldn't attach socket in connection thread\n"),
              std::string::npos);
    EXPECT_NE(text.find("Err:\ta.cpp: 16 - Unknown error: 77\n"), std::string::npos);
    bool messages = text.find("Msg:\ta.cpp: 13 - note\n") != std::string::npos;
    bool socket =
        text.find("Socket Error:\ta.cpp: 14 - Connection timed out.\n") != std::string::npos;
    EXPECT_EQ(messages, setting != 0);
    EXPECT_EQ(socket, setting != 0);
  }
}

// The log, its rolled-over copy and a log left by an older run readable
// only by the user, as every log of ours is.
TEST(CLog, LogFilesAreTheUsersOwn) {
  namespace fs = std::filesystem;
  InstallSettings(MakeTemplate({}), {{"Log", 1}});
  WriteFile(CLog::Path(), "an older run's log\n");
  fs::permissions(CLog::Path(), fs::perms::owner_read | fs::perms::owner_write |
                                    fs::perms::group_read | fs::perms::others_read);
  CLog log;
  ASSERT_EQ(log.Open(), 1);
  log.SetMaxBytes(200);
  for (int i = 0; i < 10; ++i) log.LogError("a.cpp", i, "a line long enough to roll the log over");
  log.Close();
  const auto owner = fs::perms::owner_read | fs::perms::owner_write;
  for (const std::string& path : {CLog::Path(), CLog::OldPath()}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, owner);
  }
}

TEST(CLog, LogSettingIsReadAtEveryOpen) {
  InstallSettings(MakeTemplate({}), {{"Log", 0}});
  CLog log;
  log.Open();
  EXPECT_FALSE(log.Enabled());
  SetRegValue(kDispatcherKey, "Log", 1u);
  log.Open();
  EXPECT_TRUE(log.Enabled());
}

TEST(CLog, NothingIsWrittenBeforeOpen) {
  InstallSettings(MakeTemplate({}), {{"Log", 1}});
  CLog log;
  log.LogError("a.cpp", 1, "lost");
  EXPECT_FALSE(std::filesystem::exists(DataDir() + "/logs/Dispatcher.log"));
}

// The numbers of the "line N" errors in `text`, in order.
std::vector<int> LineNumbers(const std::string& text) {
  std::vector<int> numbers;
  const std::regex line("Err:\ta\\.cpp: (\\d+) - refused\n");
  for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
    numbers.push_back(std::stoi((*it)[1].str()));
  return numbers;
}

// Past its bound the log starts again, keeping one old copy: the two
// files hold the newest lines in order, whole, each file within the bound,
// and the log goes on being written.
TEST(CLog, RollsOverAtItsBoundKeepingOneOldCopy) {
  InstallSettings(MakeTemplate({}), {{"Log", 1}});
  constexpr uint64_t kBound = 2048;
  CLog log;
  log.SetMaxBytes(kBound);
  ASSERT_EQ(log.Open(), 1);
  constexpr int kLines = 1000;
  for (int i = 1; i <= kLines; ++i) log.LogError("a.cpp", i, "refused");
  log.LogMessage("a.cpp", 0, "still written");

  const std::string current = ReadFile(CLog::Path());
  const std::string old = ReadFile(CLog::OldPath());
  EXPECT_LE(current.size(), kBound);
  EXPECT_LE(old.size(), kBound);
  EXPECT_GT(old.size(), kBound / 2) << old;
  for (const std::string* text : {&old, &current}) {
    EXPECT_EQ(text->rfind("Log file created ", 0), 0u) << *text;
    EXPECT_EQ(text->back(), '\n');
  }
  EXPECT_NE(current.find("Msg:\ta.cpp: 0 - still written\n"), std::string::npos) << current;
  // The newest lines, none lost between the two files.
  std::vector<int> numbers = LineNumbers(old);
  const std::vector<int> newer = LineNumbers(current);
  numbers.insert(numbers.end(), newer.begin(), newer.end());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kLines);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
  // Nothing else is kept.
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DataDir() + "/logs")) {
    SCOPED_TRACE(entry.path().string());
    ++files;
  }
  EXPECT_EQ(files, 2u);

  // A new start begins a new log; the old copy stays until the next roll.
  log.Close();
  ASSERT_EQ(log.Open(), 1);
  EXPECT_EQ(ReadFile(CLog::OldPath()), old);
  EXPECT_EQ(LineNumbers(ReadFile(CLog::Path())).size(), 0u);
}

}  // namespace
