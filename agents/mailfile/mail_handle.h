// The mail object handle: which message of which mailbox a document is.
// Handles are stored in the index as document names, so this layout is a
// stored format and must not change:
//
//   handle  := size:u32 checksum:u32 offset:u32 length:u32 time:u32 path NUL spare
//   size    = length of path + 18: the four fields, the path, its NUL and
//             one spare byte (written 0, never read)
//   checksum: CMailMsg::Checksum of the message's bytes
//   offset, length: where the message's bytes lie in the mailbox file
//   time:   the mailbox file's time when the handle was made: the later of
//           its modification and change times (MailboxTime), seconds since
//           1970, clamped to [0, 2^31 - 1]; 0 when unknown
//   path:   the mailbox file's full path, raw bytes
//
// All integers little-endian. A path of 260 bytes makes a handle of 278.
#pragma once

#include <cstdint>
#include <string>

#include "common/agent_contract.h"

namespace mailfile {

struct MailHandle {
  uint32_t checksum = 0;
  uint32_t offset = 0;
  uint32_t length = 0;
  uint32_t mailbox_time = 0;
  std::string path;
};

// The size word of a handle for `path`.
inline constexpr uint32_t kHandleOverhead = 18;

// Writes the handle into `buffer`, whose size word gives its data capacity:
// 0; or 122 when it does not fit, with the size needed in the size word and
// nothing else written.
int32_t FillMailHandle(const MailHandle& handle, OBJECT_HANDLE* buffer);

// Reads a handle from outside. False when its size is under 18 or its path
// has no NUL within the size.
bool ReadMailHandle(const OBJECT_HANDLE* buffer, MailHandle* handle);

// A file's time as a handle holds it (see above); 0 when its status cannot
// be read. The change time stands beside the modification time because it
// cannot be set back: a mailbox rewritten with its modification time set
// back (a restored copy, `cp -p`, `rsync -t`), or another file put in its
// place, reads as newer all the same.
uint32_t MailboxTime(const std::string& path);

}  // namespace mailfile
