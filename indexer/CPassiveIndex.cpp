// The crawl: purge (update crawls), walk every enabled agent root by root
// through the converter, commit, compact when asked.
//
// Enumeration results: 0 an object in the handle buffer, 18 no more, 122
// the buffer is too small (its length word holds the size needed); any
// other result ends the root with a logged error. find-first or find-next
// is chosen by the result, never by the find handle.
//
// The purge reads each stored document's name and data record into
// buffers of the largest stored record (4096 bytes), so a too-small buffer
// cannot happen with a sound index; should the library still report one
// (0xE0040229, lengths set, enumeration moved past), the buffers grow to
// the lengths and the enumeration starts again, so no document is skipped.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "applib/ADisk.h"
#include "common/ACDR.h"
#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/doc_record.h"
#include "index/idx_api.h"
#include "indexer/CIndex.h"
#include "indexer/brindo_strings.h"
#include "indexer/converter_client.h"
#include "indexer/crawl_guard.h"
#include "indexer/indexer_settings.h"
#include "platform/files/paths.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/reading_guard.h"
#include "platform/kernel/time_zone.h"
#include "platform/windows/message.h"

namespace {

constexpr int32_t kNoMoreItems = 18;
constexpr int32_t kBufferTooSmall = 122;
constexpr uint32_t kMaxHandleBytes = 65516;
constexpr uint32_t kMaxStoredRecord = 4096;
// Buffers never grow past this, whatever a (broken) index reports.
constexpr uint32_t kMaxPurgeBuffer = 1u << 20;
// Compaction ends after this many failed steps in a row.
constexpr int kMaxCompactFailures = 3;

std::mutex g_seam_mu;
std::function<bool(uint64_t*)> g_free_space_probe;  // guarded by g_seam_mu
int32_t g_timeslice_override = -1;                  // guarded by g_seam_mu

#ifdef LUMORA_CRAWL_FAULT_HOOK
// Test builds only: the crawl dies, as it would inside a reader, on the
// object whose name holds the text of LUMORA_CRAWL_ABORT_ON, while it finds
// the object after the one whose name holds LUMORA_CRAWL_ABORT_AFTER, or
// while its agent reads the piece whose place holds
// LUMORA_CRAWL_ABORT_READING.
// The name is made only when the variable is set.
template <class Name>
void AbortForTest(const char* variable, const Name& name) {
  const char* text = std::getenv(variable);
  if (text != nullptr && *text != '\0' && name().find(text) != std::string::npos) std::abort();
}
#endif

// The crawl guard as the crawl thread's reading guard, while it lives. A
// piece passed over counts as a document that failed.
class CrawlReading final : public lumora::ReadingGuard {
 public:
  CrawlReading(indexer::CrawlGuard* guard, uint32_t* failed) : guard_(guard), failed_(failed) {
    lumora::SetReadingGuard(this);
  }
  ~CrawlReading() override { lumora::SetReadingGuard(nullptr); }

  bool BeginReading(const std::string& place) override {
    const uint32_t passed = guard_->passed_over();
    if (guard_->BeginReading(place)) {
      *failed_ += guard_->passed_over() - passed;
      return true;
    }
#ifdef LUMORA_CRAWL_FAULT_HOOK
    if (guard_->holding()) AbortForTest("LUMORA_CRAWL_ABORT_READING", [&] { return place; });
#endif
    return false;
  }
  void EndReading() override { guard_->EndReading(); }

 private:
  indexer::CrawlGuard* const guard_;
  uint32_t* const failed_;
};

}  // namespace

void CPassiveIndex::SetFreeSpaceProbeForTest(std::function<bool(uint64_t*)> probe) {
  std::lock_guard<std::mutex> lock(g_seam_mu);
  g_free_space_probe = std::move(probe);
}

void CPassiveIndex::SetTimesliceForTest(int32_t ms) {
  std::lock_guard<std::mutex> lock(g_seam_mu);
  g_timeslice_override = ms;
}

uint32_t CPassiveIndex::Timeslice(uint32_t speed) {
  speed = std::min(speed, indexer::kMaxSpeed);
  return kTimesliceBase - speed * (kTimesliceBase / 100);
}

bool CPassiveIndex::IndexIsEmpty(const CString& folder) {
  const std::string dir = folder.IsEmpty() ? indexer::GetIndexDirectory() : folder.str();
  const std::optional<uint32_t> documents = CountDocuments(dir);
  return !documents || *documents == 0;
}

CPassiveIndex::CPassiveIndex(HWND owner, bool rebuild, const CString& folder, bool compact)
    : CIndex(owner, folder), rebuild_(rebuild), compact_(rebuild || compact) {
  new_index_ = rebuild || IndexIsEmpty(folder);
  int32_t override_ms;
  {
    std::lock_guard<std::mutex> lock(g_seam_mu);
    override_ms = g_timeslice_override;
  }
  timeslice_ =
      override_ms >= 0 ? static_cast<uint32_t>(override_ms) : Timeslice(indexer::GetUpdateSpeed());
  if (IndexLog()) {
    TIVLog(0, __FILE__, __LINE__, "Timeslice: %d", static_cast<int>(timeslice_));
    TIVLog(0, __FILE__, __LINE__, "CPassiveIndex - about to start thread\n");
  }
  StartThread();
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "CPassiveIndex - winthread is %X \n", id());
}

CPassiveIndex::~CPassiveIndex() {
  Join();
  TIVLog(0, __FILE__, __LINE__, "Indexed %lu bytes.", static_cast<unsigned long>(bytes_received_));
}

void CPassiveIndex::SleepMs(uint32_t ms) {
  // In short steps, so that a stop request is seen soon.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!StopRequested()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(end - now, std::chrono::milliseconds(20)));
  }
}

void CPassiveIndex::Run() {
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Thread - thread starting \n");
  EnterRun();
  // A fault reported as an exception (a full disk) unwinds through here and
  // clears the hand: only a crawl that dies leaves an object in it.
  indexer::CrawlGuard guard;
  guard_ = &guard;
  CrawlReading reading(&guard, &failed_);
  // A zone the machine changed since the last crawl is followed from here.
  lumora::RefreshLocalZone();
  if (Converter() != nullptr) Converter()->EnsureRunning();
  if (!rebuild_) Purge();
  Crawl();
  guard_ = nullptr;
  if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Thread - thread exiting \n");
  LeaveRun();
}

bool CPassiveIndex::DiskCritical(bool before_object) {
  const uint32_t documents = DocumentsBegun();
  if (!DiskCheckDue(documents)) return false;
  const uint64_t now = lumora::GetClock()->NowMs();
  if (before_object && disk_ok_documents_ == documents && now - disk_ok_ms_ < kDiskLookMs) {
    return false;
  }
  std::function<bool(uint64_t*)> probe;
  {
    std::lock_guard<std::mutex> lock(g_seam_mu);
    probe = g_free_space_probe;
  }
  bool critical;
  if (probe) {
    uint64_t free_bytes = 0;
    critical = probe(&free_bytes) && free_bytes < kDiskFloorBytes;
  } else {
    std::string dir = folder_.str();
    if (dir.empty()) dir = indexer::GetIndexDirectory();
    if (dir.empty()) dir = lumora::DefaultIndexDir();
    critical = ADisk(dir.c_str()).IsFreeSpaceBelowThresh(kDiskFloorBytes - 1);
  }
  if (critical && IndexLog())
    TIVLog(0, __FILE__, __LINE__, "Free disk space for index is critical");
  floor_met_ |= critical;
  if (critical || !before_object) {
    disk_ok_documents_.reset();
  } else {
    disk_ok_documents_ = documents;
    disk_ok_ms_ = now;
  }
  return critical;
}

void CPassiveIndex::Crawl() {
  if (DiskCritical(/*before_object=*/false)) {
    SendNotifyMessage(owner_, kBrindoLowDiskSpace, kLowDiskSpaceParam, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(ConverterLock());
    OpenSharedIndex(rebuild_);
  }
  RunAgents* agents = Agents();
  for (uint32_t i = 0; agents != nullptr && i < agents->Count(); ++i) {
    CAgentRecord& agent = agents->Record(i);
    if (agent.enabled != 1) continue;
    if (StopRequested()) break;
    if (IndexLog()) {
      TIVLog(0, __FILE__, __LINE__, "CPassiveIndex - start to indexing agent %s\n",
             static_cast<const char*>(agent.displayName));
    }
    CrawlAgent(agent);
  }
  complete_ = !StopRequested() && !floor_met_;
  {
    std::lock_guard<std::mutex> lock(ConverterLock());
    IdxIndex* index = SharedIndex();
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Calling IdxCommit");
    if (index != nullptr) IdxCommit(index);
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "IdxCommit complete");
  }
  if (compact_) Compact();
}

void CPassiveIndex::CrawlAgent(CAgentRecord& agent) {
  for (const CString& root : Agents()->Roots(agent.type)) {
    if (StopRequested()) break;
    CrawlRoot(agent, root);
  }
}

void CPassiveIndex::CrawlRoot(CAgentRecord& agent, const CString& root) {
  if (StopRequested() || agent.vectors == nullptr) return;
  const AGENT_VECTORS* v = agent.vectors;
  if (v->findFirstObjectHandle == nullptr || v->findNextObjectHandle == nullptr) return;
  std::unique_lock<std::mutex> converter_lock(ConverterLock());
  agent_type_ = agent.type;

  // Calls `find` until it stops asking for a bigger handle buffer.
  auto with_growth = [&](auto find) {
    for (;;) {
      handle()->size = handle_capacity();
      const int32_t rc = find();
      if (rc != kBufferTooSmall) return rc;
      const uint32_t needed = handle()->size;
      if (IndexLog()) {
        TIVLog(0, __FILE__, __LINE__, "m_dwObjectHandleCount: 0x%x m_pObjectHandle->count: 0x%x",
               handle_capacity(), needed);
      }
      // A size that is no growth, or one the converter cannot take, ends
      // the root rather than looping.
      if (needed <= handle_capacity() || needed > kMaxHandleBytes) return kBufferTooSmall;
      GrowHandle(needed - handle_capacity());
    }
  };

  // What is in hand: the root's find-first, then each object and the
  // find-next after it.
  indexer::GuardEntry place;
  place.what = indexer::GuardEntry::kFinding;
  place.agent_type = agent.type;
  place.agent_stamp = indexer::AgentStamp(agent);
  place.root = root.str();
  if (Guarded(place)) return;
  HANDLE find = nullptr;
  uint32_t doc_time = 0;
  int32_t rc =
      with_growth([&] { return v->findFirstObjectHandle(root, &find, handle(), &doc_time); });
  if (rc != 0) {
    guard_->Clear();
    if (rc != kNoMoreItems) {
      TIVLog(0, __FILE__, __LINE__, "findFirstObjectHandle failed on %s: %d",
             static_cast<const char*>(root), rc);
    }
    return;
  }
  while (!StopRequested()) {
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "docTime: %d", static_cast<int>(doc_time));
    place.what = indexer::GuardEntry::kObject;
    place.handle = HandleBytes();
    place.doc_time = doc_time;
    if (!Guarded(place)) IndexObject();
    // At full speed the lock is kept and the document's end is held, so
    // that it is ended while the converter opens the next object; a
    // single-object run waiting for the converter is let in first.
    if (timeslice_ != 0 || ConverterWanted()) {
      EndHeldDocument();
      // A crawl ended in its pause did not end on the object.
      if (timeslice_ != 0) guard_->Clear();
      converter_lock.unlock();
      if (timeslice_ != 0) SleepMs(timeslice_);
      converter_lock.lock();
    }
    place.what = indexer::GuardEntry::kFinding;
    if (Guarded(place)) break;
    rc = with_growth([&] { return v->findNextObjectHandle(find, handle(), &doc_time); });
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Issued findNext: %d", rc);
    if (rc == kNoMoreItems) break;
    if (rc != 0) {
      TIVLog(0, __FILE__, __LINE__, "findNextObjectHandle failed on %s: %d",
             static_cast<const char*>(root), rc);
      break;
    }
  }
  guard_->Clear();
  EndHeldDocument();
  if (v->closeFindObjectHandle != nullptr) v->closeFindObjectHandle(find);
}

bool CPassiveIndex::Guarded(const indexer::GuardEntry& place) {
  if (guard_->PassOver(place)) {
    ++failed_;
    return true;
  }
  guard_->Hold(place);
#ifdef LUMORA_CRAWL_FAULT_HOOK
  AbortForTest(place.what == indexer::GuardEntry::kObject ? "LUMORA_CRAWL_ABORT_ON"
                                                          : "LUMORA_CRAWL_ABORT_AFTER",
               [&] { return indexer::HandleNameForLog(place.handle); });
#endif
  return false;
}

std::string CPassiveIndex::HandleBytes() {
  const OBJECT_HANDLE* h = handle();
  return std::string(reinterpret_cast<const char*>(h->data), std::min(h->size, handle_capacity()));
}

void CPassiveIndex::IndexObject() {
  if (DiskCritical(/*before_object=*/true)) {
    EndHeldDocument();
    SendNotifyMessage(owner_, kBrindoLowDiskSpace, kLowDiskSpaceParam, 0);
    return;
  }
  ObjectOutcome out = IndexThroughConverter(true, timeslice_ == 0);
  bytes_received_ += out.text_bytes;
  CountChecked();
  if (out.converter_died && !StopRequested()) {
    // The converter may have died of something else than this document: it
    // gets one more try, with a new converter.
    const std::string name = indexer::HandleNameForLog(HandleBytes());
    TIVLog(0, __FILE__, __LINE__, "The converter was lost on %s; trying it once more",
           name.c_str());
    const bool begun = out.begun;
    out = IndexThroughConverter(true, timeslice_ == 0);
    out.begun = out.begun || begun;
    bytes_received_ += out.text_bytes;
    if (out.converter_died) {
      ++failed_;
      TIVLog(0, __FILE__, __LINE__, "Document failed: the converter was lost on %s twice",
             name.c_str());
    }
  }
  if (out.unreadable) {
    // Told at the crawl's end; read again by the next crawl.
    ++failed_;
    TIVLog(0, __FILE__, __LINE__, "Document failed: %s could not be read",
           indexer::HandleNameForLog(HandleBytes()).c_str());
  }
  if (out.no_attributes) {
    ++failed_;
    TIVLog(0, __FILE__, __LINE__, "Document failed: the attributes of %s could not be had",
           indexer::HandleNameForLog(HandleBytes()).c_str());
  }
  if (out.refused) {
    ++failed_;
    TIVLog(0, __FILE__, __LINE__, "Document failed: the index refused %s",
           indexer::HandleNameForLog(HandleBytes()).c_str());
  }
  if (out.begun) ++items_;
}

void CPassiveIndex::Purge() { PurgeIndex(folder_, Agents(), timeslice_ / 2); }

CPassiveIndex::PurgeStats CPassiveIndex::PurgeIndex(const CString& folder_name, RunAgents* agents,
                                                    uint32_t pause_ms) {
  PurgeStats stats;
  if (agents == nullptr) return stats;
  SetTitle(brindo::IndexerString(brindo::kStrPurging));
  std::vector<uint32_t> keep(agents->Count(), 1);
  // name: the stored name, an OBJECT_HANDLE (u32 length, then the
  // bytes); word-aligned.
  uint32_t name_capacity = kMaxStoredRecord;
  uint32_t data_capacity = kMaxStoredRecord;
  std::vector<uint32_t> name(name_capacity / 4);
  std::vector<uint8_t> data(data_capacity);

  const char* folder = folder_name.IsEmpty() ? nullptr : folder_name.str().c_str();
  IdxHandle h = nullptr;
  IDXSTATUS rc = IdxOpen(kIdxOpenOrCreate, folder, &h);
  if (rc != IDX_OK) {
    TIVLog(0, __FILE__, __LINE__, "Failed opening index during purge: %d", static_cast<int>(rc));
    return stats;
  }
  uint32_t size = 0;
  auto close_index = [&] {
    IdxClose(h, &size);
    SetIndexSize(size);
  };
  bool deleted = false;
  // The pause keeps the purge from crowding the person's work: it sleeps
  // pause_ms after each stretch of pause_ms spent working. Asking an agent
  // about one document takes far less than that, so a pause after every
  // document would leave the purge of a few thousand documents idle for
  // many minutes.
  const auto pause = std::chrono::milliseconds(pause_ms);
  auto working_since = std::chrono::steady_clock::now();
  for (int restarts = 0;; ++restarts) {
    IdxFindHandle find = nullptr;
    uint32_t total = 0;
    rc = IdxFindFirstDoc(h, "*", &find, &total);
    if (rc != IDX_OK) {
      TIVLog(0, __FILE__, __LINE__, "Failed finding first document during purge: %d",
             static_cast<int>(rc));
      close_index();
      return stats;
    }
    bool restart = false;
    for (uint32_t i = 0; i < total && !StopRequested(); ++i) {
      int32_t stored_time = 0;
      uint32_t name_length = 0, data_length = 0;
      rc = IdxFindNextDoc(find, &stored_time, name.data(), name_capacity, &name_length, data.data(),
                          data_capacity, &data_length);
      if (rc == IDX_E_BUFFER_TOO_SMALL ||
          (rc == IDX_OK && (name_length > name_capacity || data_length > data_capacity))) {
        // Grow and enumerate again from the start: the document was passed.
        if (restarts < 2 && name_length <= kMaxPurgeBuffer && data_length <= kMaxPurgeBuffer) {
          name_capacity = std::max(name_capacity, name_length);
          data_capacity = std::max(data_capacity, data_length);
          name.assign((name_capacity + 3) / 4, 0);
          data.assign(data_capacity, 0);
          restart = true;
          break;
        }
      }
      if (rc != IDX_OK || name_length > name_capacity || data_length > data_capacity) {
        TIVLog(0, __FILE__, __LINE__, "Failed finding next document during purge: %d",
               static_cast<int>(rc));
        IdxFindCloseDoc(find);
        close_index();
        return stats;
      }
      // The stored name is the object's handle, its length word first.
      auto* handle = reinterpret_cast<OBJECT_HANDLE*>(name.data());
      const uint8_t* name_bytes = reinterpret_cast<const uint8_t*>(name.data());
      const bool handle_ok = name_length >= 4 && handle->size == name_length - 4;

      bool drop = true;  // no usable data record: the crawl adds it again
      if (data_length > 0 && handle_ok) {
        DocRecord record;
        if (!DecodeDocRecord(
                std::string_view(reinterpret_cast<const char*>(data.data()), data_length),
                DocRecordPart::kAgent, &record)) {
          TIVLog(0, __FILE__, __LINE__, "Failed extracting agent id from opaque data: 0x%x",
                 static_cast<unsigned>(ACDR::kReadFailed));
        } else {
          uint32_t a = 0;
          if (agents->FindEnabled(record.agent_type, &a) && a < keep.size()) {
            CAgentRecord& agent = agents->Record(a);
            if (keep[a] != 2 && keep[a] != 3 && agent.vectors != nullptr &&
                agent.vectors->keepObject != nullptr) {
              keep[a] = static_cast<uint32_t>(
                  agent.vectors->keepObject(handle, static_cast<uint32_t>(stored_time)));
              ++stats.asked;
            }
            drop = keep[a] == 0 || keep[a] == 3;
          } else {
            drop = false;  // documents of agents that are not enabled stay
          }
        }
      }
      if (drop) {
        uint32_t n = 0;
        if (IdxDeleteDoc(h, name_bytes, name_length, &n) == IDX_OK) {
          deleted = true;
          ++stats.deleted;
        } else {
          TIVLog(0, __FILE__, __LINE__, "Failed deleting document during purge");
        }
      }
      SetTitle(brindo::IndexerString(brindo::kStrPurging));
      if (pause_ms != 0 && std::chrono::steady_clock::now() - working_since >= pause) {
        SleepMs(pause_ms);
        working_since = std::chrono::steady_clock::now();
      }
    }
    if (!restart) {
      if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Calling IdxFindCLoseDoc");
      IdxFindCloseDoc(find);
      break;
    }
    IdxFindCloseDoc(find);
  }
  if (deleted) {
    // Runs may be adding through the shared handle of the same index.
    std::lock_guard<std::mutex> lock(ConverterLock());
    IdxCommit(h);
    stats.committed = true;
  }
  close_index();
  return stats;
}

void CPassiveIndex::Compact() {
  std::lock_guard<std::mutex> lock(ConverterLock());
  IdxIndex* index = SharedIndex();
  if (index == nullptr) return;
  SetTitle(brindo::IndexerString(brindo::kStrCompacting));
  int steps = 0;
  int failures = 0;  // consecutive failed steps
  while (!StopRequested()) {
    ++steps;
    uint32_t more = 0;
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "Calling IdxCompact");
    const IDXSTATUS rc = IdxCompact(index, &more);
    if (IndexLog()) TIVLog(0, __FILE__, __LINE__, "IdxCompact complete");
    if (rc == IDX_OK) {
      compacted_ = true;
      failures = 0;
    } else if (++failures >= kMaxCompactFailures) {
      // A step that keeps failing while reporting more work would hold the
      // converter lock for ever.
      TIVLog(0, __FILE__, __LINE__, "IdxCompact failed %d times: 0x%x", failures, rc);
      compacted_ = false;
      break;
    }
    if (timeslice_ != 0) SleepMs(timeslice_);
    const bool stop = StopRequested();
    if (stop && more == 1) compacted_ = false;
    if (more != 1 || stop) break;
  }
  TIVLog(0, __FILE__, __LINE__, "Compact performed %d times.", steps);
}
