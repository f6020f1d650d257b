#include "dispatcher/CLog.h"

#include <gtest/gtest.h>

#include <regex>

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

}  // namespace
