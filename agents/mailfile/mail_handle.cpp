// The mail object handle's codec (see mail_handle.h).
#include "agents/mailfile/mail_handle.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/coding.h"
#include "platform/files/dir_walk.h"

namespace mailfile {

namespace {
constexpr uint32_t kFieldBytes = 16;
}  // namespace

int32_t FillMailHandle(const MailHandle& handle, OBJECT_HANDLE* buffer) {
  const uint64_t needed = handle.path.size() + kHandleOverhead;
  if (needed > std::numeric_limits<uint32_t>::max()) return ERROR_INSUFFICIENT_BUFFER;
  const uint32_t capacity = buffer->size;
  buffer->size = static_cast<uint32_t>(needed);
  if (needed > capacity) return ERROR_INSUFFICIENT_BUFFER;
  char* data = reinterpret_cast<char*>(buffer->data);
  lumora::EncodeFixed32(data, handle.checksum);
  lumora::EncodeFixed32(data + 4, handle.offset);
  lumora::EncodeFixed32(data + 8, handle.length);
  lumora::EncodeFixed32(data + 12, handle.mailbox_time);
  std::memcpy(data + kFieldBytes, handle.path.c_str(), handle.path.size() + 1);
  data[needed - 1] = '\0';
  return 0;
}

bool ReadMailHandle(const OBJECT_HANDLE* buffer, MailHandle* handle) {
  if (buffer == nullptr || buffer->size < kHandleOverhead) return false;
  const char* data = reinterpret_cast<const char*>(buffer->data);
  const char* path = data + kFieldBytes;
  const size_t room = buffer->size - kFieldBytes;
  const void* nul = std::memchr(path, '\0', room);
  if (nul == nullptr) return false;
  handle->checksum = lumora::DecodeFixed32(data);
  handle->offset = lumora::DecodeFixed32(data + 4);
  handle->length = lumora::DecodeFixed32(data + 8);
  handle->mailbox_time = lumora::DecodeFixed32(data + 12);
  handle->path.assign(path, static_cast<const char*>(nul));
  return true;
}

uint32_t MailboxTime(const std::string& path) {
  const std::optional<lumora::FileVersion> version = lumora::VersionOfFile(path);
  if (!version) return 0;
  // A time that is set back (a restored copy) still moves the change time.
  const int64_t seconds = std::max(version->mtime_ns, version->ctime_ns) / 1000000000;
  return static_cast<uint32_t>(
      std::clamp<int64_t>(seconds, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace mailfile
