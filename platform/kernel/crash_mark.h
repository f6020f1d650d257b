// A crash mark: a few bytes that the process writes into a file of its own
// choosing when it dies of a fault of its own (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT, SIGTRAP: a bad access, an abort, a library's fatal
// error), from the signal's handler, before the signal takes the course it
// had. A process ended from outside (SIGKILL, a power loss) writes nothing,
// so a reader of the file can tell a crash from an end it was not to blame
// for. One mark a process; arming again replaces it.
//
// A stack overflow is a fault too: the handler runs on an alternate signal
// stack, which each thread that may overflow needs of its own (the thread
// that arms gets one; others call UseCrashStack).
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// Opens `path` for writing and installs the handlers: on a fault `bytes`
// (at most kMaxCrashMarkBytes) are written at `offset`. Gives the calling
// thread its alternate stack. False when the file cannot be opened or the
// mark is too long.
inline constexpr size_t kMaxCrashMarkBytes = 16;
PLATFORM_EXPORT bool ArmCrashMark(const std::string& path, uint64_t offset,
                                  const std::string& bytes);
// Writes nothing on a fault any more and closes the file; the handlers
// stay, passing every signal on.
PLATFORM_EXPORT void DisarmCrashMark();
// Gives the calling thread an alternate signal stack of its own until it
// ends, so that a fault of a thread that ran out of stack is still marked.
// False when none can be set (the thread then dies unmarked on an
// overflow, as before).
PLATFORM_EXPORT bool UseCrashStack();

}  // namespace lumora
