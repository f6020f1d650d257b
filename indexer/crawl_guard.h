// CrawlGuard: what a crawl has in hand, kept in a small file of the data
// folder, so that a crawl that dies on an object (the process crashes
// inside an agent, the converter client or the index, whatever the cause)
// does not die on it again: the next crawl passes over it and logs it. A
// crash marks the file (platform/kernel/crash_mark.h); a crawl ended from
// outside (killed, a power loss) leaves its object unmarked, and the next
// crawl tries it again.
//
// In hand is either an object being indexed, or the agent being asked for
// the object after one (a find-next; after no object: the root's
// find-first), or, within either, a piece the agent reads and has named by
// its place (a message's file, or its offset in a mailbox file; see
// platform/kernel/reading_guard.h). A death while reading a named piece is
// pinned on that piece: the agent passes over it and reads on. A death
// elsewhere in a find-next cannot be pinned on anything the crawl could
// step over: the rest of that root, after the last object named, is
// passed over instead.
//
// A passed-over object is tried again once it changes (the agent reports
// another time for it, or for the object a find-next followed) or once its
// agent's library changes (a mended reader). The list keeps at most
// kMaxPassOver entries, the oldest going first.
//
// Files, in the "sys" folder of the data folder (BasePath); integers are
// fixed32, little-endian:
//
//   CrawlInHand    magic kInHandMagic, crashed (0, or kCrashedWord once
//                  the process crashed), entry; or magic 0 when nothing is
//                  in hand. Rewritten in place before each object and each
//                  find-next, without a sync, through a shared mapping of
//                  the file's first page (no system call for a record that
//                  fits): it has to outlive the process, not the machine.
//                  The file is at least a page long; what follows the
//                  record is not read.
//   CrawlPassOver  magic kPassOverMagic, count (<= kMaxPassOver), count
//                  entries. Replaced durably when it changes.
//
//   entry := what (1 object, 2 finding, 3 reading), agent type, agent
//            stamp, doc time, root length (<= kMaxRootBytes), root bytes,
//            handle length (<= kMaxHandleBytes), handle bytes
//
// The agent stamp is the modification time (seconds, low 32 bits) of the
// agent's library; doc time is the time the agent gave with the object (0
// for a piece read). The handle bytes are the OBJECT_HANDLE's data,
// without its size word; for a piece read, its place as the agent names
// it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "applib/data_files.h"
#include "platform/files/shared_file_view.h"

struct CAgentRecord;

namespace indexer {

inline constexpr uint32_t kInHandMagic = 0x48434C4C;    // "LLCH"
inline constexpr uint32_t kPassOverMagic = 0x50434C4C;  // "LLCP"
inline constexpr uint32_t kCrashedWord = 0x44414544;    // "DEAD"
inline constexpr uint32_t kMaxPassOver = 64;
inline constexpr uint32_t kMaxRootBytes = 4096;
inline constexpr uint32_t kMaxGuardHandleBytes = 65516;
inline constexpr const char* kInHandFile = data_files::kCrawlInHand;
inline constexpr const char* kPassOverFile = data_files::kCrawlPassOver;

struct GuardEntry {
  enum What : uint32_t { kObject = 1, kFinding = 2, kReading = 3 };
  What what = kObject;
  uint32_t agent_type = 0;
  uint32_t agent_stamp = 0;
  uint32_t doc_time = 0;
  std::string root;
  std::string handle;

  // The same object (or place) of the same agent, whatever its times.
  bool SamePlace(const GuardEntry& o) const {
    return what == o.what && agent_type == o.agent_type && root == o.root && handle == o.handle;
  }
};

// Encodes and decodes the files' records; Decode* fail (false) on anything
// truncated, too long or of another magic.
std::string EncodeInHand(const GuardEntry* entry);
bool DecodeInHand(const std::string& bytes, GuardEntry* entry, bool* held, bool* crashed);
std::string EncodePassOver(const std::vector<GuardEntry>& entries);
bool DecodePassOver(const std::string& bytes, std::vector<GuardEntry>* entries);

// An object's handle as the log names it: its bytes up to the first NUL,
// cut short, anything unprintable shown as '?'.
std::string HandleNameForLog(const std::string& handle);

// The stamp of the agent's library (see above); 0 when it cannot be read.
uint32_t AgentStamp(const CAgentRecord& agent);

class CrawlGuard {
 public:
  // `folder` holds the files ("" : the data folder's "sys"). Takes what the
  // last crawl crashed on onto the pass-over list (logged) and clears the
  // hand; marks the hand on a crash of this process until destroyed.
  explicit CrawlGuard(std::string folder = "");
  ~CrawlGuard();
  CrawlGuard(const CrawlGuard&) = delete;
  CrawlGuard& operator=(const CrawlGuard&) = delete;

  // True when the crawl passes over `place` (logged): a crawl died there
  // and neither it nor its agent changed since. An entry whose object or
  // agent changed is dropped, and false returned.
  bool PassOver(const GuardEntry& place);
  // Records `place` as in hand.
  void Hold(const GuardEntry& place);
  // Nothing in hand.
  void Clear();
  // The agent is about to read the piece at `place` within what is in
  // hand: true when it passes over it (logged); else the piece is in hand
  // until EndReading. Nothing in hand: false, nothing recorded. A piece
  // named again right after it was passed over is passed over unlogged.
  bool BeginReading(const std::string& place);
  // What was in hand before BeginReading is in hand again.
  void EndReading();
  // Something is in hand.
  bool holding() const { return held_.has_value(); }
  // The entries passed over by this guard.
  uint32_t passed_over() const { return passed_over_; }

 private:
  void SaveList();
  void WriteInHand(const std::string& bytes);

  std::string folder_;
  std::vector<GuardEntry> list_;
  std::optional<GuardEntry> held_;                 // what Hold recorded last
  std::optional<GuardEntry> passed_reading_;       // the piece passed over last
  std::optional<lumora::SharedFileView> in_hand_;  // none: the crawl is not guarded
  uint32_t passed_over_ = 0;
};

}  // namespace indexer
