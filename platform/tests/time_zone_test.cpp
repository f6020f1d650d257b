#include "platform/kernel/time_zone.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/process.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

constexpr char kZoneInfo[] = "/usr/share/zoneinfo/";

// Local times around both of a zone's yearly switches (a skipped and a
// repeated hour), in winter and summer, and at the ends of 32-bit time.
struct Local {
  int year, month, day, hour, minute;
};
constexpr Local kLocals[] = {
    {1971, 1, 1, 0, 0},   {2024, 1, 15, 12, 0}, {2024, 7, 1, 12, 0},   {2024, 3, 10, 2, 30},
    {2024, 3, 31, 2, 30}, {2024, 11, 3, 1, 30}, {2024, 10, 27, 2, 30}, {1999, 12, 31, 23, 59},
    {2038, 1, 19, 3, 14}, {1901, 12, 14, 0, 0},
};

std::vector<std::time_t> ConvertAll() {
  std::vector<std::time_t> out;
  for (const Local& l : kLocals) {
    std::tm fields{};
    fields.tm_year = l.year - 1900;
    fields.tm_mon = l.month - 1;
    fields.tm_mday = l.day;
    fields.tm_hour = l.hour;
    fields.tm_min = l.minute;
    fields.tm_isdst = -1;
    out.push_back(std::mktime(&fields));
  }
  return out;
}

std::vector<std::time_t> ConvertIn(const char* tz) {
  setenv("TZ", tz, 1);
  tzset();
  return ConvertAll();
}

// Puts a copy of the named zone's file at `path` by rename, as a zone
// change replaces /etc/localtime.
void PlaceZone(const std::string& zone, const std::string& path) {
  const std::string temp = path + ".new";
  std::filesystem::copy_file(kZoneInfo + zone, temp,
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::rename(temp, path);
}

std::string EnvironmentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class LocalZoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* zone : {"America/New_York", "Asia/Tokyo"}) {
      if (!std::filesystem::exists(std::string(kZoneInfo) + zone)) {
        GTEST_SKIP() << "no zone database";
      }
    }
    file_ = testing::TestRoot() + "/localtime";
    PlaceZone("America/New_York", file_);
    new_york_ = ConvertIn("America/New_York");
    tokyo_ = ConvertIn("Asia/Tokyo");
    utc_ = ConvertIn("UTC");
    ASSERT_NE(new_york_, utc_);
    ASSERT_NE(tokyo_, utc_);
  }

  std::string file_;
  std::vector<std::time_t> new_york_, tokyo_, utc_;
};

// Pinned, the zone file gives the times an unset TZ gives; it is read once:
// a file replaced afterwards changes nothing until the next refresh.
TEST_F(LocalZoneTest, APinnedZoneIsReadOnceAndAgainOnlyByARefreshAfterAChange) {
  unsetenv("TZ");
  PinLocalZone(file_.c_str());
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_TRUE(IsPinnedZoneEntry(("TZ=" + std::string(std::getenv("TZ"))).c_str()));
  EXPECT_EQ(ConvertAll(), new_york_);

  PlaceZone("Asia/Tokyo", file_);
  EXPECT_EQ(ConvertAll(), new_york_) << "the zone file was looked at again";
  RefreshLocalZone();
  EXPECT_EQ(ConvertAll(), tokyo_);
  RefreshLocalZone();
  EXPECT_EQ(ConvertAll(), tokyo_);

  PlaceZone("America/New_York", file_);
  RefreshLocalZone();
  EXPECT_EQ(ConvertAll(), new_york_);

  // A zone file that went gives UTC, as it does with TZ unset.
  std::filesystem::remove(file_);
  RefreshLocalZone();
  EXPECT_EQ(ConvertAll(), utc_);
}

// A TZ the person set is theirs: not pinned, not refreshed, passed on.
// The pinned entry is not passed on: a started program pins its own.
TEST_F(LocalZoneTest, OnlyTheZoneEntryMadeHereIsKeptFromStartedPrograms) {
  setenv("TZ", "Asia/Tokyo", 1);
  PinLocalZone(file_.c_str());
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Tokyo");
  EXPECT_FALSE(IsPinnedZoneEntry("TZ=Asia/Tokyo"));
  RefreshLocalZone();
  EXPECT_STREQ(std::getenv("TZ"), "Asia/Tokyo");
  EXPECT_EQ(ConvertAll(), tokyo_);

  // The environment a started helper runs with.
  auto Started = [](const char* note) {
    auto child = Process::Start({testing::BinDir() + "/lumora_helper", "sleep", "20000"});
    EXPECT_TRUE(child.has_value()) << note;
    if (!child) return std::string();
    testing::ProcessGuard guard(*child);
    // Once it runs the helper, its environment is the one it was given,
    // which names its starter.
    const std::string proc = "/proc/" + std::to_string(child->pid());
    std::string environment;
    EXPECT_TRUE(testing::Eventually([&] {
      std::error_code ec;
      if (std::filesystem::read_symlink(proc + "/exe", ec).filename() != "lumora_helper") {
        return false;
      }
      environment = EnvironmentOf(child->pid());
      return environment.find("LUMORA_STARTER_PID=") != std::string::npos;
    })) << note;
    return environment;
  };
  EXPECT_NE(Started("set by the person").find(std::string("TZ=Asia/Tokyo") + '\0'),
            std::string::npos);

  unsetenv("TZ");
  PinLocalZone(file_.c_str());
  const std::string pinned = std::string("TZ=") + std::getenv("TZ");
  EXPECT_TRUE(IsPinnedZoneEntry(pinned.c_str()));
  const std::string environment = Started("pinned here");
  EXPECT_EQ(environment.find(std::string(1, '\0') + "TZ="), std::string::npos);
  EXPECT_NE(environment.compare(0, 3, "TZ="), 0);
}

}  // namespace
}  // namespace lumora
