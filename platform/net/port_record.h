// The port record of a local server: a small text file in the runtime
// folder that names the port a server of this user listens on and the
// process that serves it, so that other programs find the server without a
// fixed port. Its one line is
//
//   <port> ' ' <pid> '\n'      (decimal; 1 <= port <= 65535, pid > 0)
//
// Other programs read this format: it must not change.
//
// A record is written durably (a temporary file beside it, synced, renamed
// into place, the folder synced), so a reader sees the old record or the
// new one, never a part. A server that was killed leaves its record behind;
// a record counts only while the process it names lives.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// Writes this process's record of `port` to `path`; false when it cannot.
PLATFORM_EXPORT bool PublishPortRecord(const std::string& path, uint16_t port);

// The port of the record at `path` while the process it names lives; 0 when
// there is none, it is malformed, or its process has ended.
PLATFORM_EXPORT uint16_t ReadLivePortRecord(const std::string& path);

// Removes the record at `path` when this process wrote it (and, unless
// `port` is 0, for that port); another server's record stays.
PLATFORM_EXPORT void WithdrawPortRecord(const std::string& path, uint16_t port = 0);

}  // namespace lumora
