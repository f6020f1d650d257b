// The one rule for a window that a person's click opens (a found message in
// its form or its "View Email" dialog): it is shown where a page of a view
// takes it up, else what it would show is handed to the person's own
// program (the mail program), so that every click reaches the person one
// way or the other. A view that still counts the person present for a few
// seconds after the last page closed is no page: the window must be taken
// up to stay.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/export.h"
#include "platform/view/view_server.h"
#include "platform/win_types.h"

namespace lumora::view {

enum class Reached {
  kPage,        // a page took the window up; it stays the person's
  kOwnProgram,  // handed over; the window, if any, closed unseen
  kNowhere,     // no page took it, and the hand-over failed
};

// With `window` 0 (nobody watched, so none was made) hands over at once.
// Otherwise publishes `window` for the views of other processes and waits,
// running the thread's messages, until a page takes it up (AwaitTakeUp);
// when none does within `timeout_ms`, `close` closes it unseen, then
// `hand_over` gives its content to the person's own program (true once that
// program started).
// REQUIRES: `window`, when not 0, is a visible top-level window of the
// calling thread.
PLATFORM_EXPORT Reached ShowOnPageOrHandOver(HWND window, const std::function<void()>& close,
                                             const std::function<bool()>& hand_over,
                                             uint32_t timeout_ms = kTakeUpMs);

}  // namespace lumora::view
