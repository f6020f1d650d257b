// Registry access for the indexer's settings.
#include "indexer/indexer_settings.h"

#include <algorithm>
#include <cctype>

#include "common/TIVLog.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/text_case.h"

namespace indexer {

namespace {

constexpr char kSchedule[] = "Schedule";
constexpr char kNextIndex[] = "NextIndex";
constexpr char kNotification[] = "Notification";
constexpr char kIndexDirectory[] = "IndexDirectory";
constexpr char kShowQuestion[] = "ShowIndexSpeedDialog";
constexpr char kUpdateSpeed[] = "UpdateSpeed";
constexpr char kRebuildSpeed[] = "RebuildSpeed";
constexpr char kExcludeDirs[] = "ExcludeDirs";
constexpr char kOriginalFinish[] = "OriginalFinish";
constexpr char kExistingFinish[] = "ExistingFinish";
constexpr char kIndexSize[] = "IndexSize";
constexpr char kExistingObjects[] = "ExistingObjects";

// Exactly `size` bytes of a binary value, else nothing.
bool ReadBinary(const char* value, uint8_t* out, uint32_t size) {
  uint8_t buffer[64];
  uint32_t used = 0;
  if (!GetRegValue(IndexerKey().c_str(), value, buffer, sizeof buffer, &used)) return false;
  if (used != size) return false;
  std::copy(buffer, buffer + size, out);
  return true;
}

void WriteBinary(const char* value, const uint8_t* data, uint32_t size) {
  SetRegValue(IndexerKey().c_str(), value, data, size);
}

std::optional<OleDate> ReadDate(const char* value) {
  uint8_t bytes[OleDate::kStoredSize];
  if (!ReadBinary(value, bytes, sizeof bytes)) return std::nullopt;
  return OleDate::Decode(bytes, sizeof bytes);
}

void WriteDate(const char* value, const OleDate& date) {
  uint8_t bytes[OleDate::kStoredSize];
  date.Encode(bytes);
  WriteBinary(value, bytes, sizeof bytes);
}

uint32_t GetSpeed(const char* value, uint32_t fallback) {
  uint32_t speed = 0;
  if (!GetRegValue(IndexerKey().c_str(), value, &speed) || speed == 0) {
    SetRegValue(IndexerKey().c_str(), value, fallback);
    return fallback;
  }
  return std::min(speed, kMaxSpeed);
}

std::string NumberOrEmpty(uint32_t n) { return n == 0 ? "" : std::to_string(n); }

}  // namespace

std::string IndexerKey() { return std::string(kProductRoot) + "\\Brindo"; }

ScheduleRecord LoadSchedule() {
  uint8_t bytes[ScheduleRecord::kStoredSize];
  if (!ReadBinary(kSchedule, bytes, sizeof bytes)) return ScheduleRecord::Default();
  return *ScheduleRecord::Decode(bytes, sizeof bytes);
}

std::optional<OleDate> LoadNextIndex() { return ReadDate(kNextIndex); }

void SaveSchedule(const ScheduleRecord& schedule, const OleDate& next) {
  uint8_t bytes[ScheduleRecord::kStoredSize];
  schedule.Encode(bytes);
  WriteBinary(kSchedule, bytes, sizeof bytes);
  if (next.valid()) WriteDate(kNextIndex, next);
}

LoadedSchedule LoadScheduleAtStart(const OleDate& now, bool log) {
  LoadedSchedule loaded;
  loaded.schedule = LoadSchedule();
  bool overdue = false;
  loaded.next = NextIndexAtStart(loaded.schedule, LoadNextIndex(), now, &overdue);
  if (overdue && log) TIVLog(0, __FILE__, __LINE__, "Index is overdue");
  if (loaded.schedule.kind() == kScheduleNever) loaded.next = OleDate();
  if (loaded.schedule.kind() == kScheduleAtStart) {
    loaded.next = now.AddMinutes(loaded.schedule.words[1]);
  }
  return loaded;
}

OleDate ApplySchedule(const ScheduleRecord& schedule, const OleDate& now,
                      const OleDate& last_finish, const OleDate& current, bool log) {
  const OleDate next = ComputeNextIndex(schedule, now, last_finish, current);
  SaveSchedule(schedule, next);
  if (log && next.valid()) {
    TIVLog(0, __FILE__, __LINE__, "Next scheduled index: %s", next.Format().c_str());
  }
  return next;
}

Notification LoadNotification() {
  uint8_t bytes[8];
  if (!ReadBinary(kNotification, bytes, sizeof bytes)) return Notification{};
  return {lumora::DecodeFixed32(reinterpret_cast<const char*>(bytes)),
          lumora::DecodeFixed32(reinterpret_cast<const char*>(bytes + 4))};
}

void SaveNotification(const Notification& n) {
  uint8_t bytes[8];
  lumora::EncodeFixed32(reinterpret_cast<char*>(bytes), n.show);
  lumora::EncodeFixed32(reinterpret_cast<char*>(bytes + 4), n.sound);
  WriteBinary(kNotification, bytes, sizeof bytes);
}

std::string GetIndexDirectory() {
  CString dir;
  if (!GetRegValue(IndexerKey().c_str(), kIndexDirectory, dir)) return "";
  return std::string(static_cast<const char*>(dir));
}

void SetIndexDirectoryValue(const std::string& dir) {
  SetRegValue(IndexerKey().c_str(), kIndexDirectory, CString(dir.c_str()));
}

uint32_t GetUpdateSpeed() { return GetSpeed(kUpdateSpeed, kDefaultUpdateSpeed); }
void SetUpdateSpeed(uint32_t speed) {
  SetRegValue(IndexerKey().c_str(), kUpdateSpeed, std::min(speed, kMaxSpeed));
}
uint32_t GetRebuildSpeed() { return GetSpeed(kRebuildSpeed, kDefaultRebuildSpeed); }
void SetRebuildSpeed(uint32_t speed) {
  SetRegValue(IndexerKey().c_str(), kRebuildSpeed, std::min(speed, kMaxSpeed));
}

bool GetShowIndexSpeedDialog() {
  CString text;
  if (!GetRegValue(IndexerKey().c_str(), kShowQuestion, text) || text.IsEmpty()) {
    SetShowIndexSpeedDialog(true);
    return true;
  }
  return !lumora::AsciiEqualNoCase(static_cast<const char*>(text), "FALSE");
}

void SetShowIndexSpeedDialog(bool show) {
  SetRegValue(IndexerKey().c_str(), kShowQuestion, CString(show ? "TRUE" : "FALSE"));
}

std::string GetExcludeDirs() {
  CString text;
  if (!GetRegValue(IndexerKey().c_str(), kExcludeDirs, text)) {
    SetRegValue(IndexerKey().c_str(), kExcludeDirs, CString(""));
    return "";
  }
  return std::string(static_cast<const char*>(text));
}

IndexStatistics IndexStatistics::Load() {
  IndexStatistics s;
  const std::optional<OleDate> created = ReadDate(kOriginalFinish);
  if (!created) return s;
  s.created = *created;
  s.last_finish = ReadDate(kExistingFinish).value_or(OleDate());
  GetRegValue(IndexerKey().c_str(), kIndexSize, &s.index_size);
  GetRegValue(IndexerKey().c_str(), kExistingObjects, &s.documents);
  s.valid = true;
  return s;
}

void IndexStatistics::Save() const {
  if (!valid) return;
  WriteDate(kOriginalFinish, created);
  WriteDate(kExistingFinish, last_finish);
  SetRegValue(IndexerKey().c_str(), kIndexSize, index_size);
  SetRegValue(IndexerKey().c_str(), kExistingObjects, documents);
}

void IndexStatistics::RecordRunEnd(const OleDate& run_start, const OleDate& now, bool new_index,
                                   std::optional<uint32_t> index_documents, bool completed) {
  valid = true;
  if (!created.valid() || new_index) created = now;
  if (completed) {
    last_start = run_start;
    last_finish = now;
    duration_seconds = run_start.valid() ? now.seconds() - run_start.seconds() : 0;
  }
  if (index_documents) documents = *index_documents;
  Save();
}

std::string IndexStatistics::SizeText() const { return NumberOrEmpty(index_size >> 10); }
std::string IndexStatistics::DocumentsText() const { return NumberOrEmpty(documents); }

bool SetIndexDirectory(const std::string& current, const std::string& dir, IndexInfo* index,
                       IndexStatistics* stats) {
  const bool differs = current != dir;
  SetIndexDirectoryValue(dir);
  index->SetDefaultDirectory(dir);
  if (differs) {
    *stats = IndexStatistics{};
    stats->index_size = index->GetIndexSize(dir);
  }
  return differs;
}

}  // namespace indexer
