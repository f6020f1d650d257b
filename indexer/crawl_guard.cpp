// The crawl's guard against an object that kills it (see crawl_guard.h).
#include "indexer/crawl_guard.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "common/CAgent.h"
#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "platform/coding.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kernel/crash_mark.h"
#include "platform/kit/kit.h"

namespace indexer {

namespace {

constexpr size_t kWordBytes = 4;
constexpr size_t kEntryFixedBytes = 6 * kWordBytes;  // five words and the root's length
constexpr size_t kMaxEntryBytes =
    kEntryFixedBytes + kMaxRootBytes + kWordBytes + kMaxGuardHandleBytes;
constexpr size_t kMaxInHandBytes = 2 * kWordBytes + kMaxEntryBytes;
// The in-hand file's first bytes, mapped: a record that fits, as a mail
// or file handle does, is stored without a system call.
constexpr size_t kInHandViewBytes = 4096;
constexpr size_t kMaxPassOverBytes = 2 * kWordBytes + kMaxPassOver * kMaxEntryBytes;
constexpr size_t kMaxNameShown = 300;
constexpr size_t kMaxHexShown = 32;

void PutEntry(std::string* out, const GuardEntry& e) {
  lumora::PutFixed32(out, e.what);
  lumora::PutFixed32(out, e.agent_type);
  lumora::PutFixed32(out, e.agent_stamp);
  lumora::PutFixed32(out, e.doc_time);
  lumora::PutFixed32(out, static_cast<uint32_t>(e.root.size()));
  out->append(e.root);
  lumora::PutFixed32(out, static_cast<uint32_t>(e.handle.size()));
  out->append(e.handle);
}

// Reads one word at *p, moving it on; false past `limit`.
bool GetWord(const char** p, const char* limit, uint32_t* v) {
  if (limit - *p < static_cast<ptrdiff_t>(kWordBytes)) return false;
  *v = lumora::DecodeFixed32(*p);
  *p += kWordBytes;
  return true;
}

bool GetBytes(const char** p, const char* limit, uint32_t max, std::string* out) {
  uint32_t n = 0;
  if (!GetWord(p, limit, &n) || n > max || limit - *p < static_cast<ptrdiff_t>(n)) return false;
  out->assign(*p, n);
  *p += n;
  return true;
}

bool GetEntry(const char** p, const char* limit, GuardEntry* e) {
  uint32_t what = 0;
  if (!GetWord(p, limit, &what) || what < GuardEntry::kObject || what > GuardEntry::kReading) {
    return false;
  }
  e->what = static_cast<GuardEntry::What>(what);
  return GetWord(p, limit, &e->agent_type) && GetWord(p, limit, &e->agent_stamp) &&
         GetWord(p, limit, &e->doc_time) && GetBytes(p, limit, kMaxRootBytes, &e->root) &&
         GetBytes(p, limit, kMaxGuardHandleBytes, &e->handle);
}

std::string GuardFolder() {
  CString base;
  const std::string data = GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()
                               ? base.str()
                               : lumora::DefaultDataDir();
  return data + "/sys";
}

std::string AgentId(uint32_t type) {
  char id[16];
  snprintf(id, sizeof id, "xx%x", type);
  return id;
}

// How the log names a place.
std::string Describe(const GuardEntry& e) {
  if (e.what == GuardEntry::kObject) {
    return HandleNameForLog(e.handle) + " of agent " + AgentId(e.agent_type);
  }
  if (e.what == GuardEntry::kReading) {
    return "the message " + HandleNameForLog(e.handle) + " in root " + HandleNameForLog(e.root) +
           " of agent " + AgentId(e.agent_type);
  }
  return "the rest of root " + HandleNameForLog(e.root) + " of agent " + AgentId(e.agent_type) +
         (e.handle.empty() ? "" : " after " + HandleNameForLog(e.handle));
}

}  // namespace

std::string EncodeInHand(const GuardEntry* entry) {
  std::string out;
  lumora::PutFixed32(&out, entry != nullptr ? kInHandMagic : 0);
  if (entry == nullptr) return out;
  lumora::PutFixed32(&out, 0);
  PutEntry(&out, *entry);
  return out;
}

bool DecodeInHand(const std::string& bytes, GuardEntry* entry, bool* held, bool* crashed) {
  const char* p = bytes.data();
  const char* limit = p + bytes.size();
  uint32_t magic = 0, mark = 0;
  if (!GetWord(&p, limit, &magic)) return false;
  *held = magic == kInHandMagic;
  *crashed = false;
  if (magic == 0) return true;
  // Bytes past the entry are what a longer entry left: not read.
  if (!*held || !GetWord(&p, limit, &mark) || (mark != 0 && mark != kCrashedWord)) return false;
  *crashed = mark == kCrashedWord;
  return GetEntry(&p, limit, entry);
}

std::string EncodePassOver(const std::vector<GuardEntry>& entries) {
  std::string out;
  lumora::PutFixed32(&out, kPassOverMagic);
  lumora::PutFixed32(&out, static_cast<uint32_t>(entries.size()));
  for (const GuardEntry& e : entries) PutEntry(&out, e);
  return out;
}

bool DecodePassOver(const std::string& bytes, std::vector<GuardEntry>* entries) {
  const char* p = bytes.data();
  const char* limit = p + bytes.size();
  uint32_t magic = 0, count = 0;
  if (!GetWord(&p, limit, &magic) || magic != kPassOverMagic || !GetWord(&p, limit, &count) ||
      count > kMaxPassOver) {
    return false;
  }
  std::vector<GuardEntry> read(count);
  for (GuardEntry& e : read) {
    if (!GetEntry(&p, limit, &e)) return false;
  }
  if (p != limit) return false;
  *entries = std::move(read);
  return true;
}

std::string HandleNameForLog(const std::string& handle) {
  std::string name;
  bool text = true;
  for (const char ch : handle) {
    if (ch == '\0') break;
    if (name.size() == kMaxNameShown) {
      name += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(ch);
    text &= c >= 0x20 && c != 0x7F;
    name += text ? ch : '?';
  }
  if (text && !name.empty()) return name;
  // A handle of binary fields: its first bytes in hexadecimal.
  name = "handle " + lumora::HexLower(std::string_view(handle).substr(0, kMaxHexShown));
  if (handle.size() > kMaxHexShown) name += "...";
  return name;
}

uint32_t AgentStamp(const CAgentRecord& agent) {
  std::string path = agent.dllPath.str();
  if (path.empty()) return 0;
  if (path.find('/') == std::string::npos) {
    CString app;
    const std::string folder = GetRegValue(kProductRoot, "AppPath", app) && !app.IsEmpty()
                                   ? app.str()
                                   : lumora::DefaultAppDir();
    path = folder + "/" + path;
  }
  const std::optional<lumora::FileStatus> status = lumora::StatFile(path);
  return status ? static_cast<uint32_t>(status->mtime) : 0;
}

CrawlGuard::CrawlGuard(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) folder_ = GuardFolder();
  const std::string list_path = folder_ + "/" + kPassOverFile;
  const std::string in_hand_path = folder_ + "/" + kInHandFile;
  if (std::optional<std::string> bytes = lumora::ReadRegularFile(list_path, kMaxPassOverBytes)) {
    if (!DecodePassOver(*bytes, &list_)) {
      TIVLog(0, __FILE__, __LINE__,
             "The list of objects the crawl passes over is damaged: dropped");
      list_.clear();
    }
  }
  GuardEntry left;
  bool held = false, crashed = false;
  std::optional<std::string> bytes = lumora::ReadRegularFile(in_hand_path, kMaxInHandBytes);
  if (bytes && !DecodeInHand(*bytes, &left, &held, &crashed)) {
    TIVLog(0, __FILE__, __LINE__, "The crawl's record of the object in hand is damaged: dropped");
  } else if (held && !crashed) {
    TIVLog(0, __FILE__, __LINE__,
           "The last crawl was ended from outside while it had %s in hand; it is tried again",
           Describe(left).c_str());
  } else if (held) {
    TIVLog(0, __FILE__, __LINE__,
           "The last crawl ended while it had %s in hand; it is passed over until it or its agent "
           "changes",
           Describe(left).c_str());
    list_.erase(std::remove_if(list_.begin(), list_.end(),
                               [&](const GuardEntry& e) { return e.SamePlace(left); }),
                list_.end());
    if (list_.size() == kMaxPassOver) list_.erase(list_.begin());
    list_.push_back(left);
    SaveList();
  }
  if (!lumora::MakeDirs(folder_)) {
    TIVLog(0, __FILE__, __LINE__, "Cannot make %s: the crawl is not guarded", folder_.c_str());
    return;
  }
  std::string error;
  in_hand_ = lumora::SharedFileView::Open(in_hand_path, kInHandViewBytes, &error);
  if (!in_hand_) {
    TIVLog(0, __FILE__, __LINE__, "Cannot open %s: the crawl is not guarded", error.c_str());
    return;
  }
  Clear();
  std::string mark;
  lumora::PutFixed32(&mark, kCrashedWord);
  if (!lumora::ArmCrashMark(in_hand_path, kWordBytes, mark)) {
    TIVLog(0, __FILE__, __LINE__, "Cannot arm the crash mark: the crawl is not guarded");
  }
}

CrawlGuard::~CrawlGuard() {
  lumora::DisarmCrashMark();
  Clear();
}

bool CrawlGuard::PassOver(const GuardEntry& place) {
  auto it = std::find_if(list_.begin(), list_.end(),
                         [&](const GuardEntry& e) { return e.SamePlace(place); });
  if (it == list_.end()) return false;
  if (it->doc_time != place.doc_time || it->agent_stamp != place.agent_stamp) {
    TIVLog(0, __FILE__, __LINE__, "Trying %s again: it changed since a crawl ended there",
           Describe(place).c_str());
    list_.erase(it);
    SaveList();
    return false;
  }
  TIVLog(0, __FILE__, __LINE__, "Passed over %s: a crawl ended there before",
         Describe(place).c_str());
  ++passed_over_;
  return true;
}

void CrawlGuard::Hold(const GuardEntry& place) {
  held_ = place;
  WriteInHand(EncodeInHand(&place));
}

void CrawlGuard::Clear() {
  held_.reset();
  WriteInHand(EncodeInHand(nullptr));
}

bool CrawlGuard::BeginReading(const std::string& place) {
  if (!held_) return false;
  GuardEntry reading = *held_;
  reading.what = GuardEntry::kReading;
  reading.doc_time = 0;
  reading.handle = place.substr(0, kMaxGuardHandleBytes);
  // A reader may name the piece it passed over again (reading on, then
  // opening it): passed over, once logged.
  if (passed_reading_ && passed_reading_->SamePlace(reading)) return true;
  if (PassOver(reading)) {
    passed_reading_ = reading;
    return true;
  }
  WriteInHand(EncodeInHand(&reading));
  return false;
}

void CrawlGuard::EndReading() { WriteInHand(EncodeInHand(held_ ? &*held_ : nullptr)); }

void CrawlGuard::WriteInHand(const std::string& bytes) {
  if (!in_hand_) return;
  assert(bytes.size() >= kWordBytes);
  // The magic goes last: a record cut short by the process's end (another
  // thread's crash mid-store) reads as nothing in hand, never as a wrong
  // place.
  static const char kNoMagic[kWordBytes] = {};
  bool stored = in_hand_->Store(0, kNoMagic, kWordBytes);
  std::atomic_thread_fence(std::memory_order_release);
  stored =
      stored && in_hand_->Store(kWordBytes, bytes.data() + kWordBytes, bytes.size() - kWordBytes);
  std::atomic_thread_fence(std::memory_order_release);
  stored = stored && in_hand_->Store(0, bytes.data(), kWordBytes);
  if (!stored) {
    TIVLog(0, __FILE__, __LINE__, "Cannot write the object in hand: %s; the crawl is not guarded",
           std::strerror(errno));
    in_hand_.reset();
  }
}

void CrawlGuard::SaveList() {
  if (!lumora::MakeDirs(folder_) ||
      !lumora::ReplaceFileContents(folder_ + "/" + kPassOverFile, EncodePassOver(list_))) {
    TIVLog(0, __FILE__, __LINE__, "Cannot save the list of objects the crawl passes over");
  }
}

}  // namespace indexer
