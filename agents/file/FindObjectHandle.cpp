// Opening, reading, seeking and describing one file of the file agent.
#include "agents/file/FindObjectHandle.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "agents/file/CCustomExtension.h"
#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/summary_info.h"
#include "common/ACDR.h"
#include "platform/dir_walk.h"
#include "platform/tempfile.h"
#include "platform/user_name.h"

namespace file_agent {

namespace {

// Attribute kinds of the record.
constexpr uint32_t kIndexedOnly = 1;
constexpr uint32_t kStoredAndIndexed = 2;

// The desktop's trash holds deleted files: described from the file system.
constexpr char kTrashMark[] = "/.local/share/Trash/";

// Code points of bytes 0x80..0x9F in Windows-1252; 0 where the code page has
// no character.
constexpr uint16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

uint32_t ClampTime(int64_t seconds) {
  return static_cast<uint32_t>(
      std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

std::string ToWindows1252(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    bool valid = n != 0 && i + n <= text.size();
    uint32_t code = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; valid && k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) valid = false;
      code = code << 6 | (t & 0x3F);
    }
    if (!valid) {  // not UTF-8: taken as the code page's own byte
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    i += n;
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
      out += static_cast<char>(code);
      continue;
    }
    char mapped = ' ';
    for (int k = 0; k < 32; ++k) {
      if (kHigh1252[k] != 0 && kHigh1252[k] == code) mapped = static_cast<char>(0x80 + k);
    }
    out += mapped;
  }
  return out;
}

int FindObjectHandle::OpenObject(const std::string& path, uint32_t* doc_time,
                                 CCustomExtension* host) {
  path_ = path;
  const std::string name = NameOf(path);
  const size_t dot = name.rfind('.');
  std::string to_read = path;
  std::optional<std::string> text_version;
  if (host != nullptr && dot != std::string::npos && host->HasConverter(name.substr(dot + 1))) {
    converted_ = 1;
    text_version = host->CreateTextVersion(name.substr(dot + 1), path);
    if (text_version) to_read = *text_version;
  }
  FA_LOG("Calling CreateFile for %s; Custom = %d", to_read.c_str(), converted_);
  int result = 0;
  const auto status = lumora::StatFile(to_read);
  if (!status || status->kind != lumora::EntryKind::kFile) {
    result = -5;  // gone, or not a regular file: FIFOs and devices are never read
  } else if (status->size > 0) {
    size_ = status->size;
    if (size_ <= kMapLimit) {
      mapping_ = lumora::MappedFile::Open(to_read);
      if (mapping_) size_ = mapping_->mapped_size();
    }
    if (!mapping_) {
      reader_ = lumora::FileReader::Open(to_read);
      if (reader_) {
        descriptor_mode_ = 1;
      } else {
        FA_LOG("OpenObject: OpenObject() failed to _open. Returning invalid handle.");
        result = -10;
      }
    }
    if (result == 0 && size_ > 0) position_ = 0;
  }
  // The text version is ours alone; the open reader keeps its bytes.
  if (text_version) lumora::RemoveOwnFile(*text_version);
  if (result != 0) return result;
  const auto source = lumora::StatFile(path_);
  *doc_time = ClampTime(source ? source->mtime : status->mtime);
  return 0;
}

int FindObjectHandle::Read(uint8_t* buffer, uint32_t length, uint32_t* read) {
  if (position_ < 0) return kEndOfData;
  if (descriptor_mode_ == 1) {
    const ssize_t n = reader_->Read(static_cast<uint64_t>(position_), length, buffer);
    const uint32_t count = n > 0 ? static_cast<uint32_t>(n) : 0;
    *read = count;
    position_ += count;
    return count == 0 ? kEndOfData : 0;
  }
  if (!mapping_) return kNoMapping;
  const uint64_t pos = static_cast<uint64_t>(position_);
  const uint64_t left = pos < size_ ? size_ - pos : 0;
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(length, left));
  // A file that shrank under the mapping ends the data where it now ends.
  if (count == 0 || !mapping_->Read(pos, count, buffer)) {
    *read = 0;
    return kEndOfData;
  }
  *read = count;
  position_ += count;
  return 0;
}

int FindObjectHandle::Seek(uint16_t origin, int32_t offset) {
  if (position_ < 0) return 0;
  uint64_t size = size_;
  if (descriptor_mode_ == 1) size = reader_->Size().value_or(size_);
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
      return kBadObject;
  }
  const int64_t target = base + offset;
  if (target < 0 || static_cast<uint64_t>(target) > size) return kBadObject;
  position_ = target;
  return 0;
}

uint32_t FindObjectHandle::Tell() const {
  if (position_ < 0) return 0;
  return static_cast<uint32_t>(std::min<int64_t>(position_, std::numeric_limits<uint32_t>::max()));
}

int FindObjectHandle::ReadAttributes(uint8_t* buffer, uint32_t length, uint32_t* used,
                                     uint32_t* count) const {
  const std::string name = ToWindows1252(NameOf(path_));
  const std::string location = ToWindows1252(path_);
  const size_t dot = name.rfind('.');
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);

  std::optional<SummaryInformation> summary;
  if (ReadDword(kAgentsKey, "EnableOLE", 1) == 1 && path_.find(kTrashMark) == std::string::npos) {
    summary = ReadSummaryInformation(path_);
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
    const auto status = lumora::StatFile(path_);
    const std::string owner = status ? ToWindows1252(lumora::UserName(status->uid)) : "";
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
  if (*used > length) return kBufferTooSmall;
  std::memcpy(buffer, static_cast<const unsigned char*>(record), *used);
  *count = static_cast<uint32_t>(attributes.size());
  return 0;
}

}  // namespace file_agent
