// A wait that keeps the calling thread's messages running: the modal loop of
// a thread that waits for another thread or process to finish something
// while its own windows stay served.
//
// The wait ends when `done` holds, when `object` is signalled, when the
// time-out passes on the process's clock (platform/kernel/clock.h), or at a quit.
// Meanwhile messages sent to the thread run, and posted messages and due
// timers are dispatched as GetMessage would return them.
//
// Wake-ups. Posted and sent messages, due timers and WakeMessageWait wake
// the wait at once; `done` is looked at after each of them. Whoever makes
// `done` true from another thread calls WakeMessageWait for the waiting
// thread; a posted message wakes it only while no quit is held. With an
// `object`, the wait sleeps on the object in slices of kObjectSliceMs (of
// real time, as kernel-object waits are) and looks at the queue between
// them, so a message waits at most one slice.
//
// WM_QUIT is never lost: the wait takes it, and posts it again for the
// thread's own loop when it returns. Until then only sent messages run
// (kHoldQuit), or the wait ends at once (kEndAtQuit).
#pragma once

#include <cstdint>
#include <functional>

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

inline constexpr uint32_t kObjectSliceMs = 20;

struct MessageWait {
  // Ends the wait when true; empty: only the other ends apply.
  std::function<bool()> done;
  // A kernel object of platform/kernel/sync.h (null: none). Its signal ends the
  // wait and is taken as WaitForSingleObject takes it.
  HANDLE object = nullptr;
  // On the process's clock; INFINITE: no time-out.
  DWORD timeout_ms = INFINITE;
  // Every round of dispatched posted messages starts the time-out anew.
  bool restart_after_messages = false;
  enum class Quit {
    kHoldQuit,   // keep waiting with only sent messages running
    kEndAtQuit,  // end the wait at once
  };
  Quit on_quit = Quit::kHoldQuit;
};

enum class MessageWaitEnd {
  kDone,       // `done` held
  kSignalled,  // `object` was signalled (or, a mutex, abandoned)
  kTimedOut,
  kQuit,    // WM_QUIT came (kEndAtQuit); it is posted again
  kFailed,  // the wait on `object` failed
};

// REQUIRES: not both `done` and `object` empty unless a time-out is given.
PLATFORM_EXPORT MessageWaitEnd WaitRunningMessages(const MessageWait& wait);

// Makes a WaitRunningMessages of that thread look at its `done` again; a
// thread not in such a wait is not disturbed. Any thread may call it.
PLATFORM_EXPORT void WakeMessageWait(DWORD thread_id);

}  // namespace lumora
