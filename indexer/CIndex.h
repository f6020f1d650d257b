// The indexer's runs: worker threads that add documents to the index.
//
//   CPassiveIndex  the crawl: purge (update only), walk every enabled agent
//                  root by root, commit, compact when asked.
//   CActiveIndex   one object that an agent named through indexObject.
//
// Process-wide run state lives in CIndex's statics. Locks, when nested, are
// taken in the order agent table, converter, run, progress. The run lock
// guards the run count, the stop flag, the live runs, the index size and
// the shared index handle; the progress counters (title, documents, words)
// have a lock of their own. The converter lock makes reading and adding a
// document exclusive in the process (every use of the shared handle
// happens under it, apart from its open and close, which happen under the
// run lock).
//
// The shared index handle is opened, under the run lock, by the first run
// that needs it and closed by the last run to end. A rebuild always opens a
// new, empty index: when single-object runs already hold the handle, the
// crawl reopens it in create mode under the converter lock.
//
// Messages are 32 bits wide, so runs are named by 32-bit ids, never by
// pointers: at its end a run's thread posts kBrindoIndexEnded (wParam the
// run id, lParam kIndexEndedCheck) to its owner; the owner then deletes the
// run (FromId finds it). No exception leaves a run thread: index library
// faults go to the fatal handler the program installs.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/agent_contract.h"
#include "common/word_enum.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

class CAgent;
struct CAgentRecord;
struct IdxIndex;

namespace indexer {
class ConverterClient;
class CrawlGuard;
struct GuardEntry;
struct HeldDocument;
}  // namespace indexer

// Messages of the runs to the main dialog.
inline constexpr UINT kBrindoIndexEnded = WM_APP + 0;    // wParam run id
inline constexpr UINT kBrindoActiveIndex = WM_APP + 10;  // wParam agent type, lParam token
inline constexpr UINT kBrindoLowDiskSpace = WM_APP + 19;
inline constexpr LPARAM kIndexEndedCheck = 0xC0000;
inline constexpr WPARAM kLowDiskSpaceParam = 32787;

// The index drive's floor: below it the crawl stops adding documents.
inline constexpr uint32_t kDiskFloorBytes = 0x380000;
// How long a crawl that adds nothing trusts its last look at the drive.
inline constexpr uint64_t kDiskLookMs = 1000;
inline constexpr uint32_t kTimesliceBase = 1100;

// What the runs use of the agent table. The program's table is a CAgent
// (SetAgents); tests give their own records.
class RunAgents {
 public:
  virtual ~RunAgents() = default;
  virtual uint32_t Count() = 0;
  // REQUIRES: index < Count().
  virtual CAgentRecord& Record(uint32_t index) = 0;
  // The first loaded and enabled record of that type.
  virtual bool FindEnabled(uint32_t type, uint32_t* index) = 0;
  // Full key paths of the agent's roots.
  virtual std::vector<CString> Roots(uint32_t type) = 0;
};

class CIndex {
 public:
  virtual ~CIndex();
  CIndex(const CIndex&) = delete;
  CIndex& operator=(const CIndex&) = delete;

  uint32_t id() const { return id_; }
  // True once the thread body has returned (the end message is posted).
  bool Finished() const { return finished_.load(); }
  // Waits for the thread to end; the destructor does the same. Several
  // threads may wait at once.
  void Join();

  // --- Process set-up (the main dialog, before any run) -------------------
  // The process's agent table, owned by the program; null clears it.
  static void SetAgents(CAgent* agents);
  static void SetAgentTable(RunAgents* agents);  // not owned
  // The process's one converter client, owned by the program, its channel
  // set up.
  static void SetConverter(indexer::ConverterClient* converter);
  // The language's word procedures (summary), string 103 (the blank).
  static void SetWordVectors(const WORDENUM_VECTORS& words);
  static void SetBlank(const std::string& blank);
  // Where indexObject posts kBrindoActiveIndex.
  static void SetCallbackWindow(HWND window);
  // Index log switch (the debug dialog's).
  static void SetIndexLog(bool on);
  static bool IndexLog();
  // Called on a run thread with the fault's user message when the index
  // library fails inside a run (the program shows it and ends); disk_full
  // when a write found the index folder's disk full (the message then
  // names the folder). Without a handler the fault is logged.
  using FatalHandler = std::function<void(const std::string& text, bool disk_full)>;
  static void SetFatalHandler(FatalHandler handler);

  // --- Callback of the agents (BrindoIFVectors) ----------------------------
  // Copies the handle's bytes into the pending table under a new token and
  // posts kBrindoActiveIndex (wParam agent type, lParam token); 0 always.
  static uint32_t indexObject(uint32_t agentType, OBJECT_HANDLE* handle);
  static BrindoIFVectors* Callbacks();
  // The handle bytes (size word first) stored under `token`, removed from
  // the table; empty when the token is unknown.
  static std::vector<uint8_t> TakeObjectHandle(uint32_t token);

  // --- Control and progress ---------------------------------------------------
  // Sets the stop flag and waits for that run's thread; nothing when the
  // run is not a live run. REQUIRES: the run is not deleted meanwhile.
  static void IndexStopReq(CIndex* run);
  // The live run with that id, or null.
  static CIndex* FromId(uint32_t id);
  struct Progress {
    std::string title;
    uint32_t documents = 0;
    uint32_t words = 0;
    uint32_t index_size = 0;
    // Objects the crawl has looked at, changed or not: the progress of an
    // update that finds little to add.
    uint32_t checked = 0;
    // The documents of the index as the last run closed it; none while it
    // is open, or when it could not be read.
    std::optional<uint32_t> index_documents;
  };
  static Progress ReadProgress();
  // The documents of the index in `dir` (empty: the default folder);
  // none when it cannot be opened or read.
  static std::optional<uint32_t> CountDocuments(const std::string& dir);
  static uint32_t RunningThreads();
  // The agent-table lock: the options sheet holds it while open.
  static std::mutex& AgentsLock();

 protected:
  CIndex(HWND owner, const CString& folder);

  // Starts the thread; it calls Run, catches every exception and posts the
  // end message.
  void StartThread();
  virtual void Run() = 0;
  // Index the object in the handle buffer (the converter path).
  virtual void IndexObject() = 0;

  // Run count up or down under the run lock; Leave closes the shared index
  // and stops the converter when it was the last run.
  void EnterRun();
  void LeaveRun();
  // Opens the shared handle when it is not open (mode 4). With `create`
  // (a rebuild) the index is opened anew as a new, empty index, closing
  // the shared handle first when it is open. Run lock inside.
  // REQUIRES: converter lock held.
  void OpenSharedIndex(bool create = false);
  static bool StopRequested();
  static void SetTitle(const std::string& title);
  static void CountDocument();
  static void CountChecked();
  static void AddWords(uint32_t n);
  static uint32_t DocumentsBegun();
  static const WORDENUM_VECTORS& Words();
  static const std::string& Blank();
  static void SetIndexSize(uint32_t size);

  // The handle buffer: u32 length, then capacity bytes.
  OBJECT_HANDLE* handle() { return reinterpret_cast<OBJECT_HANDLE*>(handle_buf_.data()); }
  uint32_t handle_capacity() const { return handle_capacity_; }
  // Grows the data area by n bytes (n > 0); the length word becomes the
  // new capacity.
  void GrowHandle(uint32_t n);
  // Replaces the handle buffer's contents with `bytes` (size word first).
  void SetHandleBytes(const uint8_t* bytes, uint32_t length);

  static RunAgents* Agents();
  static indexer::ConverterClient* Converter();
  static std::mutex& ConverterLock();
  // The converter lock for a single-object run: counted while it waits,
  // so that a crawl holding the lock lets go of it (ConverterWanted).
  static std::unique_lock<std::mutex> TakeConverterLock();
  static bool ConverterWanted();
  // The shared index handle (an IdxHandle). REQUIRES: converter lock held.
  static IdxIndex* SharedIndex();
  // The converter path for the object in the handle buffer, through the
  // shared handle. REQUIRES: converter lock held.
  struct ObjectOutcome {
    uint32_t report = 2;  // 0 indexed, 1 already indexed, 2 failed
    uint64_t text_bytes = 0;
    bool converter_died = false;
    bool begun = false;       // the document was begun in the index
    bool unreadable = false;  // its bytes could not be read; nothing stored
    bool no_attributes = false;  // its attributes could not be had; nothing stored
    bool refused = false;        // the index refused it; nothing stored
  };
  // With `hold_end` a completed document is left un-ended (its last words
  // and end are held) and ended while the next object's OPEN is with the
  // converter, or by EndHeldDocument. REQUIRES: converter lock held, from the call until
  // the held end is ended.
  ObjectOutcome IndexThroughConverter(bool crawl, bool hold_end = false);
  // Ends the held document, if any. REQUIRES: converter lock held.
  void EndHeldDocument();

  HWND owner_;
  CString folder_;
  uint32_t agent_type_ = 0;  // the agent of the object being indexed

 private:
  void ThreadBody();

  uint32_t id_;
  bool entered_ = false;              // counted in the run count; guarded by the run lock
  std::vector<uint32_t> handle_buf_;  // word-aligned OBJECT_HANDLE
  uint32_t handle_capacity_ = 0;
  std::mutex join_mu_;  // serialises joins of thread_
  std::thread thread_;
  std::atomic<bool> finished_{false};
  // A document awaiting its last words and end; converter lock.
  std::unique_ptr<indexer::HeldDocument> held_;
};

class CActiveIndex : public CIndex {
 public:
  // Copies the handle; starts the thread.
  CActiveIndex(uint32_t agent_type, const OBJECT_HANDLE* handle, HWND owner, const CString& folder);
  ~CActiveIndex() override;

 protected:
  void Run() override;
  void IndexObject() override;

 private:
  void IndexObjectDirect();
  void Report(uint32_t status);

  CAgentRecord* agent_ = nullptr;  // while the agent-table lock is held
};

class CPassiveIndex : public CIndex {
 public:
  // compact is forced on for a rebuild. Starts the thread.
  CPassiveIndex(HWND owner, bool rebuild, const CString& folder, bool compact);
  ~CPassiveIndex() override;

  // Read by the main dialog after the end message.
  bool Compacted() const { return compacted_; }
  bool NewIndex() const { return new_index_; }
  // True when the walk went through every enabled agent and root: no stop
  // and no disk floor cut it short.
  bool Complete() const { return complete_; }
  // Documents begun by this crawl (and kept).
  uint32_t Items() const { return items_; }
  // Documents this crawl could not index: the converter was lost on each
  // twice, the second time a new converter; or an earlier crawl died on
  // it (or in its root, after the objects it had named) and it is passed
  // over (crawl_guard.h). Each is logged.
  uint32_t Failed() const { return failed_; }

  // True when the folder holds no index, or one without documents. An
  // empty folder argument means the "IndexDirectory" setting.
  static bool IndexIsEmpty(const CString& folder);
  // 1100 - 11 * speed (speed 0..100).
  static uint32_t Timeslice(uint32_t speed);
  // The disk is looked at only for even document counts.
  static bool DiskCheckDue(uint32_t documents) { return documents % 2 == 0; }

  // The purge before an update crawl, on a handle of its own: deletes the
  // documents whose agents no longer keep them (keepObject 0, 3 and, after
  // a 3, the agent's later documents), and those without a usable data
  // record; documents of agents not enabled stay. Commits only when it
  // deleted something. Pauses `pause_ms` after each `pause_ms` of work.
  struct PurgeStats {
    uint32_t asked = 0;    // keepObject calls
    uint32_t deleted = 0;  // documents deleted
    bool committed = false;
  };
  static PurgeStats PurgeIndex(const CString& folder, RunAgents* agents, uint32_t pause_ms);

  // Test seams: the free-space query of the index drive; the pause
  // between objects (default: the update speed setting).
  static void SetFreeSpaceProbeForTest(std::function<bool(uint64_t*)> probe);
  static void SetTimesliceForTest(int32_t ms);  // < 0: from the setting

 protected:
  void Run() override;
  void IndexObject() override;

 private:
  void Purge();
  void Crawl();
  void CrawlAgent(CAgentRecord& agent);
  void CrawlRoot(CAgentRecord& agent, const CString& root);
  void Compact();
  // True when the index drive is below the floor (a check is due). Before
  // an object, while no document was begun since the last such look found
  // the drive above the floor, the look is made again only once
  // kDiskLookMs have passed: nothing of this crawl has filled the drive
  // since.
  bool DiskCritical(bool before_object);
  // True when the crawl passes over `place` (counted as failed); else
  // records it as in hand.
  bool Guarded(const indexer::GuardEntry& place);
  // The handle buffer's data bytes.
  std::string HandleBytes();
  static void SleepMs(uint32_t ms);

  bool rebuild_;
  bool compact_;
  bool compacted_ = false;
  bool new_index_ = false;
  bool complete_ = false;
  bool floor_met_ = false;
  // The last look at the disk that found it above the floor: the document
  // count then and the time (platform clock).
  std::optional<uint32_t> disk_ok_documents_;
  uint64_t disk_ok_ms_ = 0;
  uint64_t bytes_received_ = 0;
  uint32_t timeslice_ = 0;
  uint32_t items_ = 0;
  uint32_t failed_ = 0;
  // While Run runs, its guard: what the crawl has in hand, and what it
  // passes over because an earlier crawl died there.
  indexer::CrawlGuard* guard_ = nullptr;
};
