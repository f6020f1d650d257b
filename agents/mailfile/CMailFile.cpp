// Opening a mailbox, the base delimiter scan and reading messages out.
#include "agents/mailfile/CMailFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "agents/mailfile/mail_log.h"
#include "agents/mime/mime_reader.h"
#include "platform/kernel/reading_guard.h"
#include "platform/kernel/work_count.h"

namespace mailfile {

namespace {
constexpr uint64_t kWindowBytes = 64 * 1024;
constexpr uint64_t kMaxFileSize = UINT32_MAX;
// A message longer than this read for its header alone is read in pieces
// of this size, the first of which must hold its header.
constexpr size_t kHeadBytes = 1 << 20;

const lumora::WorkCounter g_openings(kMailboxOpenings);
}  // namespace

CMailFile::~CMailFile() = default;

int CMailFile::open(const std::string& path) {
  file_.reset();
  version_ = lumora::FileVersion{};
  window_.clear();
  separator_start_ = separator_end_ = 0;
  failed_ = false;
  skipped_ = 0;
  if (path.empty()) return 0;
  std::string error;
  g_openings.Add();
  std::optional<lumora::FileReader> file;
  if (folders_) {
    lumora::UniqueFd fd = lumora::OpenFileWithin(path, *folders_);
    if (fd) {
      file.emplace(std::move(fd));
    } else {
      error = errno == EACCES || errno == ELOOP ? "it lies outside the mail folder"
                                                : std::strerror(errno);
    }
  } else {
    file = lumora::FileReader::Open(path, &error);
  }
  if (!file) {
    MF_LOG("Failed opening %s: %s\n", path.c_str(), error.c_str());
    return -1;
  }
  const lumora::FileVersion version =
      lumora::VersionOfOpenFile(file->fd()).value_or(lumora::FileVersion{});
  const uint64_t size = version.size;
  if (size == 0) {
    MF_LOG("Failed creating file mapping for file %s.  Error: %d", path.c_str(), 0);
    return -1;
  }
  if (size > kMaxFileSize) {
    MF_LOG("Mailbox %s is 4 GiB or larger; no handle can address it", path.c_str());
    return -1;
  }
  file_ = std::make_shared<const lumora::FileReader>(std::move(*file));
  version_ = version;
  name_ = path;
  file_size_ = static_cast<uint32_t>(size);
  message_offset_ = message_length_ = 0;
  return 0;
}

uint8_t CMailFile::byteAt(uint64_t p) {
  if (p < window_start_ || p >= window_start_ + window_.size()) {
    const uint64_t n = std::min<uint64_t>(kWindowBytes, file_size_ - p);
    window_.resize(n);
    window_start_ = p;
    if (!readFully(p, n, window_.data())) {
      window_.clear();
      throw ReadFailure();
    }
  }
  return static_cast<uint8_t>(window_[p - window_start_]);
}

uint64_t CMailFile::findByte(uint64_t from, uint8_t c, uint64_t limit) {
  const uint64_t stop = std::min<uint64_t>(limit, file_size_);
  for (uint64_t p = from; p < stop;) {
    byteAt(p);  // the window holding p
    const uint64_t end = std::min<uint64_t>(window_start_ + window_.size(), stop);
    const char* at = window_.data() + (p - window_start_);
    const void* hit = std::memchr(at, c, end - p);
    if (hit != nullptr) return p + (static_cast<const char*>(hit) - at);
    p = end;
  }
  return stop;
}

std::string_view CMailFile::bytesAt(uint64_t from, uint64_t to, std::string* copy) {
  if (from < to) byteAt(to - 1);  // the window holding the last byte
  if (from >= window_start_ && to <= window_start_ + window_.size()) {
    return std::string_view(window_).substr(from - window_start_, to - from);
  }
  copy->clear();
  for (uint64_t p = from; p < to; ++p) copy->push_back(static_cast<char>(byteAt(p)));
  return *copy;
}

int CMailFile::scanDelimited(uint64_t start) {
  uint64_t offset = start;
  const uint64_t size = file_size_;
  const uint64_t dl = delimiter_.size();
  uint64_t p = offset;
  // Only where the delimiter's first byte stands can it start; and none
  // starts so near the end that it would reach it.
  while (p < size) {
    if (dl != 0) p = findByte(p, static_cast<uint8_t>(delimiter_[0]));
    if (dl == 0 || p >= size || p + dl >= size) {
      p = size;
      break;
    }
    bool match = true;
    for (uint64_t k = 1; k < dl && match; ++k) {
      match = byteAt(p + k) == static_cast<uint8_t>(delimiter_[k]);
    }
    if (match && p == offset) {
      offset = p + dl;
    } else if (match && p > offset) {
      break;
    }
    ++p;
  }
  message_offset_ = static_cast<uint32_t>(offset);
  message_length_ = static_cast<uint32_t>(p - offset);
  return 0;
}

int CMailFile::nextMessage() {
  const uint64_t start = uint64_t{message_offset_} + message_length_;
  message_offset_ = static_cast<uint32_t>(std::min<uint64_t>(start, file_size_));
  if (start >= file_size_) {
    message_length_ = 0;
    return -1;
  }
  return scanDelimited(start);
}

bool CMailFile::readFully(uint64_t offset, size_t n, char* dst) const {
  return file_->Read(offset, n, dst) == static_cast<ssize_t>(n);
}

std::unique_ptr<CMailMsg> CMailFile::readHead(size_t kept) {
  // Pieces of a multiple of four bytes: the checksum of the whole is the
  // exclusive-or of theirs.
  static_assert(kHeadBytes % 4 == 0);
  std::string head, piece;
  uint32_t sum = 0;
  for (size_t at = 0; at < kept;) {
    const size_t n = std::min<size_t>(kHeadBytes, kept - at);
    std::string& into = at == 0 ? head : piece;
    into.resize(n);
    if (!readFully(message_offset_ + at, n, into.data())) {
      MF_LOG("Mailbox %s cannot be read at %u (%zu bytes); it changed under us", name_.c_str(),
             message_offset_, kept);
      failed_ = true;
      return nullptr;
    }
    sum ^= CMailMsg::Checksum(into);
    at += n;
  }
  auto message = newMessage();
  // The header must end inside the first piece, or the whole is parsed.
  if (message->findHeaderEnd(head) >= head.size()) return nullptr;
  const HeaderKeys& keys = keys_ ? *keys_ : CurrentHeaderKeys();
  CMailMsg::Reread reread;
  if (read_text_) {
    reread = [file = file_, name = name_, offset = uint64_t{message_offset_}, kept, sum]() {
      std::optional<std::string> bytes(std::in_place, kept, '\0');
      if (file->Read(offset, kept, bytes->data()) != static_cast<ssize_t>(kept)) {
        MF_LOG("Mailbox %s cannot be read at %llu (%zu bytes); it changed under us", name.c_str(),
               static_cast<unsigned long long>(offset), kept);
        return std::optional<std::string>();
      }
      if (CMailMsg::Checksum(*bytes) != sum) {
        MF_LOG("The message of %s at %llu changed since it was opened; it is not read",
               name.c_str(), static_cast<unsigned long long>(offset));
        return std::optional<std::string>();
      }
      return bytes;
    };
  }
  if (message->parseHead(head, sum, name_, keys, std::move(reread)) != 0) return nullptr;
  return message;
}

std::unique_ptr<CMailMsg> CMailFile::readMessage(bool scanned) {
  const size_t kept = std::min<size_t>(message_length_, mime::MessageByteBound());
  if (kept < message_length_) {
    MF_LOG("A message of %s at %u is %u bytes long; only its first %zu are read", name_.c_str(),
           message_offset_, message_length_, kept);
  }
  // A long message read for its header and checksum, or for a text made
  // later, is read piece by piece and not held.
  if (kept > kHeadBytes && (!read_text_ || text_later_)) {
    std::unique_ptr<CMailMsg> message = readHead(kept);
    if (message || failed_) return message;
  }
  // A message the scan just found, read for its header and checksum alone,
  // is parsed where the scan's window holds it whole, not read again.
  if (scanned && !read_text_ && message_offset_ >= window_start_ &&
      message_offset_ + uint64_t{kept} <= window_start_ + window_.size()) {
    auto message = newMessage();
    const HeaderKeys& keys = keys_ ? *keys_ : CurrentHeaderKeys();
    const std::string_view bytes(window_.data() + (message_offset_ - window_start_), kept);
    if (message->parse(bytes, name_, keys, false, fields_) != 0) return nullptr;
    return message;
  }
  std::string bytes(kept, '\0');
  if (!readFully(message_offset_, kept, bytes.data())) {
    MF_LOG("Mailbox %s cannot be read at %u (%zu bytes); it changed under us", name_.c_str(),
           message_offset_, kept);
    failed_ = true;
    return nullptr;
  }
  auto message = newMessage();
  const HeaderKeys& keys = keys_ ? *keys_ : CurrentHeaderKeys();
  const int parsed = read_text_ && text_later_
                         ? message->parseTextLater(std::move(bytes), name_, keys)
                         : message->parse(bytes, name_, keys, read_text_, fields_);
  if (parsed != 0) return nullptr;
  return message;
}

std::unique_ptr<CMailMsg> CMailFile::getNextMessage(uint32_t* offset, uint32_t* length) {
  while (file_ && !failed_) {
    try {
      if (nextMessage() != 0) return nullptr;
    } catch (const ReadFailure&) {
      MF_LOG("Mailbox %s cannot be read; it changed under us", name_.c_str());
      failed_ = true;
      return nullptr;
    }
    std::unique_ptr<CMailMsg> message;
    {
      // A crash while the message is read is pinned on it alone.
      lumora::ReadingPlace reading("at offset " + std::to_string(message_offset_) + " (" +
                                   std::to_string(message_length_) + " bytes) of " + name_);
      if (!reading.pass_over()) {
        try {
          message = readMessage(true);
        } catch (const std::bad_alloc&) {
          // Unreadable as a message that fails to parse is.
        }
      }
    }
    if (message) {
      *offset = message_offset_;
      *length = message_length_;
      return message;
    }
    if (failed_) return nullptr;
    ++skipped_;
    MF_LOG(
        "The message at offset %u (%u bytes) of %s cannot be read; it is passed over (%u in "
        "this mailbox)",
        message_offset_, message_length_, name_.c_str(), skipped_);
  }
  return nullptr;
}

std::unique_ptr<CMailMsg> CMailFile::getMessageAt(uint32_t offset, uint32_t length) {
  if (!file_) return nullptr;
  // In 64 bits: the sum of two 32-bit values must not wrap into range.
  if (uint64_t{offset} + length > file_size_) return nullptr;
  message_offset_ = offset;
  message_length_ = length;
  failed_ = false;
  return readMessage(false);
}

}  // namespace mailfile
