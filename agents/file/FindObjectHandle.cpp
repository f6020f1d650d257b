// Opening, reading, seeking and describing one file of the file agent.
#include "agents/file/FindObjectHandle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>

#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/summary_info.h"
#include "common/ACDR.h"
#include "common/CCustomExtension.h"
#include "platform/cp1252.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fd.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/user_name.h"

namespace file_agent {

namespace {

// Attribute kinds of the record.
constexpr uint32_t kIndexedOnly = 1;
constexpr uint32_t kStoredAndIndexed = 2;

// The desktop's trash holds deleted files: described from the file system.
constexpr char kTrashMark[] = "/.local/share/Trash/";

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The owners' names in Windows-1252, looked up once per user for the
// process: the password database is read once, not for every file.
std::string OwnerName(uint32_t uid) {
  static std::mutex mu;
  static std::map<uint32_t, std::string> names;  // guarded by mu
  std::lock_guard<std::mutex> lock(mu);
  auto it = names.find(uid);
  if (it == names.end()) {
    it = names.emplace(uid, lumora::Utf8ToCp1252(lumora::UserName(uid))).first;
  }
  return it->second;
}

}  // namespace

uint32_t ClampTime(int64_t seconds) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

int FindObjectHandle::OpenObject(const std::string& path, std::vector<std::string> folders,
                                 uint32_t* doc_time, std::shared_ptr<CCustomExtension> host) {
  path_ = path;
  folders_ = std::move(folders);
  const std::string name = NameOf(path);
  const size_t dot = name.rfind('.');
  if (host != nullptr && dot != std::string::npos && host->HasConverter(name.substr(dot + 1))) {
    converted_ = 1;
    extension_ = name.substr(dot + 1);
    host_ = std::move(host);
  }
  const auto status = lumora::StatFile(path_);
  // Gone, or not a regular file: FIFOs and devices are never read.
  if (!status || status->kind != lumora::EntryKind::kFile) return kRioObjectGone;
  *doc_time = ClampTime(status->mtime);
  return 0;
}

bool FindObjectHandle::OpenSource() {
  if (source_) return true;
  source_ = lumora::OpenFileWithin(path_, folders_);
  if (source_) return true;
  const int error = errno;
  FA_LOG("'%s' is not read: errno = %d", path_.c_str(), error);
  return false;
}

int FindObjectHandle::Load() {
  if (loaded_) return load_result_;
  loaded_ = true;
  if (!OpenSource()) return load_result_ = kRioCannotRead;
  lumora::UniqueFd file = std::move(source_);
  if (host_ != nullptr) {
    bool failed = false;
    const std::optional<std::string> text_version =
        host_->CreateTextVersion(extension_, path_, file.get(), &failed);
    host_.reset();
    if (failed) {
      FA_LOG("Load: no converter could read '%s' now", path_.c_str());
      return load_result_ = kRioCannotRead;
    }
    if (text_version) {
      file = lumora::OpenReadOnly(*text_version);
      // The text version is ours alone; the open descriptor keeps its bytes.
      lumora::RemoveOwnFile(*text_version);
    }
  }
  FA_LOG("Calling CreateFile for %s; Custom = %d", path_.c_str(), converted_);
  const auto status = file ? lumora::StatFd(file.get()) : std::nullopt;
  if (!status) {
    FA_LOG("Load: the file no longer opens for reading.");
    return load_result_ = kRioCannotRead;
  }
  size_ = status->size;
  if (size_ <= kMapLimit) {
    // One read for the whole of a small file.
    bytes_.resize(size_);
    const ssize_t n = lumora::PreadFull(file.get(), bytes_.data(), bytes_.size(), 0);
    if (n < 0) {
      FA_LOG("Load: the file no longer reads.");
      return load_result_ = kRioCannotRead;
    }
    bytes_.resize(static_cast<size_t>(n));
    size_ = bytes_.size();
  } else {
    reader_ = std::move(file);
    descriptor_mode_ = 1;
  }
  if (size_ > 0) position_ = 0;
  return load_result_;
}

int FindObjectHandle::Read(uint8_t* buffer, uint32_t length, uint32_t* read) {
  if (const int rc = Load(); rc != 0) return rc;
  if (position_ < 0) return kRioEndOfData;
  if (descriptor_mode_ == 1) {
    const ssize_t n =
        lumora::PreadFull(reader_.get(), buffer, length, static_cast<off_t>(position_));
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0;
    *read = count;
    position_ += count;
    return count == 0 ? kRioEndOfData : 0;
  }
  const uint64_t pos = static_cast<uint64_t>(position_);
  const uint64_t left = pos < size_ ? size_ - pos : 0;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, left));
  if (count == 0) {
    *read = 0;
    return kRioEndOfData;
  }
  std::memcpy(buffer, bytes_.data() + pos, count);
  *read = count;
  position_ += count;
  return 0;
}

int FindObjectHandle::Seek(uint16_t origin, int32_t offset) {
  if (Load() != 0) return kRioBadObject;
  if (position_ < 0) return 0;
  uint64_t size = size_;
  if (descriptor_mode_ == 1) {
    if (const auto now = lumora::StatFd(reader_.get())) size = now->size;
  }
  int64_t base;
  switch (origin) {
    case 0:
      base = 0;
      break;
    case 1:
      base = position_;
      break;
    case 2:
      base = static_cast<int64_t>(size);
      break;
    default:
      return kRioBadObject;
  }
  const int64_t target = base + offset;
  if (target < 0 || static_cast<uint64_t>(target) > size) return kRioBadObject;
  position_ = target;
  return 0;
}

uint32_t FindObjectHandle::Tell() const {
  if (position_ < 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(position_, std::numeric_limits<uint32_t>::max()));
}

int FindObjectHandle::ReadAttributes(uint8_t* buffer, uint32_t length, uint32_t* used,
                                     uint32_t* count) {
  const std::string name = lumora::Utf8ToCp1252(NameOf(path_));
  const std::string location = lumora::Utf8ToCp1252(path_);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);

  // What is described is the file that is read: the open source, or the
  // file as it is now once its bytes were read.
  const bool open = !loaded_ && OpenSource();
  std::optional<SummaryInformation> summary;
  if (open && read_summaries_ && path_.find(kTrashMark) == std::string::npos) {
    summary = ReadSummaryInformation(source_.get());
  }
  struct Attribute {
    const char* name;
    std::string value;
    uint32_t kind;
  };
  std::vector<Attribute> attributes;
  if (summary) {
    const Attribute all[] = {
        {"title", summary->title.empty() ? name : summary->title, kStoredAndIndexed},
        {"author", summary->author, kIndexedOnly},
        {"location", location, kStoredAndIndexed},
        {"subject", summary->subject, kIndexedOnly},
        {"keywords", summary->keywords, kIndexedOnly},
        {"comments", summary->comments, kIndexedOnly},
        {"template", summary->templ, kIndexedOnly}};
    for (const Attribute& a : all) {
      if (!a.value.empty()) attributes.push_back(a);
    }
  } else {
    attributes.push_back({"title", name, kStoredAndIndexed});
    const auto status = open ? lumora::StatOpenFile(source_.get()) : lumora::StatFile(path_);
    const std::string owner = status ? OwnerName(status->uid) : "";
    if (!owner.empty()) attributes.push_back({"author", owner, kIndexedOnly});
    attributes.push_back({"location", location, kStoredAndIndexed});
    if (dot != std::string::npos) attributes.push_back({"extension", extension, kIndexedOnly});
  }
  ACDR record;
  record.writeLong(static_cast<int32_t>(attributes.size()));
  for (const Attribute& a : attributes) {
    record << a.name << a.value.c_str();
    record.writeULong(a.kind);
  }
  *used = record.getUsed();
  if (*used > length) return kRioBufferTooSmall;
  std::memcpy(buffer, static_cast<const unsigned char*>(record), *used);
  *count = static_cast<uint32_t>(attributes.size());
  return 0;
}

}  // namespace file_agent
