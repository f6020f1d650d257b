// The indexer's registry values: defaults written back, clamping, the
// question flag, the schedule and the statistics.
#include "indexer/indexer_settings.h"

#include <gtest/gtest.h>

#include <map>

#include "common/reg_helpers.h"

namespace indexer {
namespace {

TEST(IndexerSettings, SpeedsDefaultClampAndWriteBack) {
  static const struct {
    const char* name;
    std::optional<uint32_t> stored;
    uint32_t update;
    uint32_t rebuild;
    uint32_t after;  // update value in the store after the read
  } kCases[] = {
      {"missing", std::nullopt, 33, 100, 33},
      {"zero", 0u, 33, 100, 33},
      {"in range", 70u, 70, 70, 70},
      {"too large", 250u, 100, 100, 250},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, IndexerKey().c_str());
    if (c.stored) {
      SetRegValue(IndexerKey().c_str(), "UpdateSpeed", *c.stored);
      SetRegValue(IndexerKey().c_str(), "RebuildSpeed", *c.stored);
    }
    EXPECT_EQ(GetUpdateSpeed(), c.update);
    EXPECT_EQ(GetRebuildSpeed(), c.rebuild);
    uint32_t stored = 0;
    ASSERT_TRUE(GetRegValue(IndexerKey().c_str(), "UpdateSpeed", &stored));
    EXPECT_EQ(stored, c.after);
  }
  SetUpdateSpeed(101);
  SetRebuildSpeed(0xFFFFFFFF);
  EXPECT_EQ(GetUpdateSpeed(), 100u);
  EXPECT_EQ(GetRebuildSpeed(), 100u);
}

TEST(IndexerSettings, ShowQuestionFlag) {
  static const struct {
    const char* stored;  // null: missing
    bool show;
  } kCases[] = {
      {nullptr, true},  {"", true},     {"FALSE", false}, {"false", false},
      {"FaLsE", false}, {"TRUE", true}, {"no", true},     {"FALSE ", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.stored ? c.stored : "(missing)");
    RegDeleteTree(HKEY_LOCAL_MACHINE, IndexerKey().c_str());
    if (c.stored) SetRegValue(IndexerKey().c_str(), "ShowIndexSpeedDialog", CString(c.stored));
    EXPECT_EQ(GetShowIndexSpeedDialog(), c.show);
  }
  RegDeleteTree(HKEY_LOCAL_MACHINE, IndexerKey().c_str());
  GetShowIndexSpeedDialog();
  CString written;
  ASSERT_TRUE(GetRegValue(IndexerKey().c_str(), "ShowIndexSpeedDialog", written));
  EXPECT_STREQ(static_cast<const char*>(written), "TRUE");
  SetShowIndexSpeedDialog(false);
  EXPECT_FALSE(GetShowIndexSpeedDialog());
}

TEST(IndexerSettings, ScheduleAndNotificationFallBackAndRoundTrip) {
  EXPECT_EQ(LoadSchedule().words, ScheduleRecord::Default().words);
  EXPECT_FALSE(LoadNextIndex());
  EXPECT_EQ(LoadNotification().show, 0u);
  EXPECT_EQ(LoadNotification().sound, 1u);

  // A value of the wrong size is unreadable.
  const unsigned char short_schedule[36] = {2};
  SetRegValue(IndexerKey().c_str(), "Schedule", short_schedule, sizeof short_schedule);
  EXPECT_EQ(LoadSchedule().words, ScheduleRecord::Default().words);

  ScheduleRecord weekly;
  weekly.words = {4, 2, 9, 30};
  SaveSchedule(weekly, OleDate());
  EXPECT_EQ(LoadSchedule().words, weekly.words);
  EXPECT_FALSE(LoadNextIndex());  // an invalid next time is not written
  const OleDate next = OleDate::FromCivil({2026, 12, 21, 9, 30, 0, 0});
  SaveSchedule(weekly, next);
  EXPECT_EQ(LoadNextIndex(), next);

  SaveNotification({1, 0});
  EXPECT_EQ(LoadNotification().show, 1u);
  EXPECT_EQ(LoadNotification().sound, 0u);

  EXPECT_EQ(GetExcludeDirs(), "");
  CString created;
  EXPECT_TRUE(GetRegValue(IndexerKey().c_str(), "ExcludeDirs", created));
}

TEST(IndexerSettings, ScheduleAtStartAndApplied) {
  const OleDate now = OleDate::FromCivil({2026, 12, 16, 18, 0, 0, 0});
  static const struct {
    const char* name;
    std::array<uint32_t, 10> words;
    std::optional<OleDate> stored;
    OleDate expected;
  } kCases[] = {
      {"default daily, nothing stored",
       {3, 1, 1, 1, 1, 1, 1, 1, 12, 0},
       std::nullopt,
       now.AddMinutes(5)},
      {"overdue daily later today",
       {3, 1, 1, 1, 1, 1, 1, 1, 21, 0},
       OleDate::FromCivil({2026, 12, 15, 21, 0, 0, 0}),
       OleDate::FromCivil({2026, 12, 16, 21, 0, 0, 0})},
      {"never", {0}, now.AddDays(1), OleDate()},
      {"at start", {1, 7}, now.AddDays(1), now.AddMinutes(7)},
      {"weekly keeps the stored time", {4, 2, 9, 30}, now.AddDays(2), now.AddDays(2)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_LOCAL_MACHINE, IndexerKey().c_str());
    ScheduleRecord r;
    r.words = c.words;
    if (c.words[0] != 3 || c.stored) SaveSchedule(r, c.stored.value_or(OleDate()));
    const LoadedSchedule loaded = LoadScheduleAtStart(now, /*log=*/true);
    EXPECT_EQ(loaded.schedule.words, r.words);
    EXPECT_EQ(loaded.next, c.expected);
  }

  ScheduleRecord hourly;
  hourly.words = {6, 30};
  const OleDate next = ApplySchedule(hourly, now, OleDate(), OleDate(), /*log=*/true);
  EXPECT_EQ(next, now.AddMinutes(30));
  EXPECT_EQ(LoadSchedule().words, hourly.words);
  EXPECT_EQ(LoadNextIndex(), next);
}

class FakeIndex : public IndexInfo {
 public:
  void SetDefaultDirectory(const std::string& dir) override { default_dir = dir; }
  uint32_t GetIndexSize(const std::string& dir) override { return sizes[dir]; }
  std::string default_dir;
  std::map<std::string, uint32_t> sizes;
};

TEST(IndexerSettings, StatisticsLoadSaveAndDirectoryChange) {
  IndexStatistics stats = IndexStatistics::Load();
  EXPECT_FALSE(stats.valid);
  EXPECT_EQ(stats.SizeText(), "");
  stats.Save();
  EXPECT_FALSE(IndexStatistics::Load().valid);  // nothing written while invalid

  const OleDate start = OleDate::FromCivil({2026, 12, 16, 10, 0, 0, 0});
  const OleDate end = start.AddMinutes(3);
  stats.index_size = 5 * 1024 + 1023;
  stats.RecordRunEnd(start, end, /*new_index=*/true, 42);
  EXPECT_EQ(stats.duration_seconds, 180);

  IndexStatistics loaded = IndexStatistics::Load();
  EXPECT_TRUE(loaded.valid);
  EXPECT_EQ(loaded.created, end);
  EXPECT_EQ(loaded.last_finish, end);
  EXPECT_EQ(loaded.SizeText(), "5");
  EXPECT_EQ(loaded.DocumentsText(), "42");
  EXPECT_EQ(loaded.FinishedText(), "2026-12-16 10:03:00");

  // An update keeps the creation time; the count is the index's, kept
  // when the run could not count it.
  loaded.RecordRunEnd(end, end.AddDays(1), /*new_index=*/false, 7);
  EXPECT_EQ(IndexStatistics::Load().created, end);
  EXPECT_EQ(IndexStatistics::Load().DocumentsText(), "7");
  loaded.RecordRunEnd(end, end.AddDays(2), /*new_index=*/false, std::nullopt);
  EXPECT_EQ(IndexStatistics::Load().DocumentsText(), "7");

  FakeIndex index;
  index.sizes["/new"] = 2048;
  EXPECT_FALSE(SetIndexDirectory("/old", "/old", &index, &loaded));
  EXPECT_TRUE(loaded.valid);
  EXPECT_TRUE(SetIndexDirectory("/old", "/new", &index, &loaded));
  EXPECT_EQ(index.default_dir, "/new");
  EXPECT_EQ(GetIndexDirectory(), "/new");
  EXPECT_FALSE(loaded.valid);
  EXPECT_EQ(loaded.CreatedText(), "");
  EXPECT_EQ(loaded.FinishedText(), "");
  EXPECT_EQ(loaded.SizeText(), "2");
}

}  // namespace
}  // namespace indexer
