// The indexer's settings under its key ("Brindo" of the product root): the
// schedule and next index time, the completion notification, the index
// directory, the speeds, the question before an automatic update, the
// folders that may not hold the index, and the statistics of the last
// completed index. Binary values:
//
//   "Schedule"      40 bytes, ScheduleRecord (schedule.h)
//   "NextIndex", "OriginalFinish", "ExistingFinish"
//                   12 bytes, OleDate (ole_date.h)
//   "Notification"  8 bytes: u32 show, u32 sound (little-endian)
//
// Missing or unreadable values fall back to their defaults; the defaults of
// "UpdateSpeed", "RebuildSpeed", "ShowIndexSpeedDialog" and "ExcludeDirs" are
// written back at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "indexer/ole_date.h"
#include "indexer/schedule.h"

namespace indexer {

// The indexer's key in HKEY_LOCAL_MACHINE.
std::string IndexerKey();

inline constexpr uint32_t kDefaultUpdateSpeed = 33;
inline constexpr uint32_t kDefaultRebuildSpeed = 100;
inline constexpr uint32_t kMaxSpeed = 100;

// The default record when "Schedule" cannot be read.
ScheduleRecord LoadSchedule();
// nullopt when "NextIndex" cannot be read.
std::optional<OleDate> LoadNextIndex();
// Writes "Schedule", and "NextIndex" only when `next` is valid.
void SaveSchedule(const ScheduleRecord& schedule, const OleDate& next);

// Start-up: the stored schedule and its next time by the start-up rule
// (NextIndexAtStart), then kind 0 has no next time and kind 1 is now + its
// minutes. Logs "Index is overdue" when `log` is on and the time had passed.
struct LoadedSchedule {
  ScheduleRecord schedule;
  OleDate next;
};
LoadedSchedule LoadScheduleAtStart(const OleDate& now, bool log);

// A schedule from the schedule page: computes the next time, saves both
// (logging "Next scheduled index: %s" when `log` is on) and returns it.
OleDate ApplySchedule(const ScheduleRecord& schedule, const OleDate& now,
                      const OleDate& last_finish, const OleDate& current, bool log);

struct Notification {
  uint32_t show = 0;
  uint32_t sound = 1;
};
Notification LoadNotification();
void SaveNotification(const Notification& n);

std::string GetIndexDirectory();  // "" when missing
void SetIndexDirectoryValue(const std::string& dir);

// 0 or missing reads as the default, which is written back; a stored value
// above 100 reads as 100. Set clamps to 0..100.
uint32_t GetUpdateSpeed();
void SetUpdateSpeed(uint32_t speed);
uint32_t GetRebuildSpeed();
void SetRebuildSpeed(uint32_t speed);

// Off only for the text "FALSE" in any case; missing or empty is written
// as "TRUE".
bool GetShowIndexSpeedDialog();
void SetShowIndexSpeedDialog(bool show);

// "" (created) when missing.
std::string GetExcludeDirs();

// The index library as the statistics use it.
class IndexInfo {
 public:
  virtual ~IndexInfo() = default;
  virtual void SetDefaultDirectory(const std::string& dir) = 0;
  // Size in bytes of the index in `dir`.
  virtual uint32_t GetIndexSize(const std::string& dir) = 0;
};

struct IndexStatistics {
  OleDate created;      // "OriginalFinish"
  OleDate last_start;   // not stored
  OleDate last_finish;  // "ExistingFinish"
  int64_t duration_seconds = 0;
  uint32_t index_size = 0;  // "IndexSize"
  uint32_t documents = 0;   // "ExistingObjects"
  bool valid = false;

  // Not valid, all dates invalid, size and count 0, unless
  // "OriginalFinish" can be read.
  static IndexStatistics Load();
  // Writes the four values, only when valid.
  void Save() const;
  // The end of the last run: valid; a new creation time when there was
  // none or the run made a new index; finish now, unless the runs did not
  // complete (a crawl was stopped), which leaves the last completed one's
  // start, finish and duration; the documents of the index as the run left
  // it, when they could be counted (else the count stays); then saved.
  void RecordRunEnd(const OleDate& run_start, const OleDate& now, bool new_index,
                    std::optional<uint32_t> documents, bool completed = true);

  // Texts of the main dialog: dates formatted (empty when invalid), the
  // size in kilobytes and the count, each empty when 0.
  std::string CreatedText() const { return created.Format(); }
  std::string FinishedText() const { return last_finish.Format(); }
  std::string SizeText() const;
  std::string DocumentsText() const;
};

// Stores the directory, writes "IndexDirectory" and tells the index library.
// When it differs from `current`, the statistics become invalid and take the
// size of the new directory's index. Returns whether it differed.
bool SetIndexDirectory(const std::string& current, const std::string& dir, IndexInfo* index,
                       IndexStatistics* stats);

}  // namespace indexer
