// Windows and threads that other processes of this user reach: each is
// published as a Unix-domain endpoint in the runtime folder, named
// "window-XXXXXX-<installation key>" (the handle in hex and the key of the
// publisher's root, InstallationEndpointPath) or "thread-N" (the thread id),
// so that a handle or thread id read from anywhere leads to its endpoint,
// and a look-up by title lists the installation's own windows only.
//
// A window's endpoint answers questions about every window of its tree;
// messages it takes only for the window itself. A handle of a child leads
// to its tree's endpoint through the answers that named it, else through
// asking each published window in turn.
//
// Only peers of this user are served (the listener checks the peer's
// credentials). An endpoint whose process died is removed by the first
// FindWindow or broadcast that finds nobody answering on it.
//
// The frames on the wire are described in window_wire.h.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/rpc/unix_socket.h"
#include "platform/win_types.h"

namespace lumora {

// Most bytes a WM_COPYDATA may carry across processes.
constexpr uint32_t kMaxCopyData = 1u << 20;  // = kMaxWireCopyData

// Publishes a top-level window of this process. False when it is none or
// the endpoint cannot be made. DestroyWindow unpublishes it.
PLATFORM_EXPORT bool PublishWindow(HWND hwnd);

// Publishes the calling thread for PostThreadMessage from other processes,
// until the thread ends or UnpublishThread.
PLATFORM_EXPORT bool PublishThread();
PLATFORM_EXPORT void UnpublishThread();

// The source of peer credentials for endpoints published from now on;
// empty restores the kernel's. For tests that present another user.
PLATFORM_EXPORT void SetWindowCredentialSource(CredentialSource source);

// The bound, in ms, of a send to another process and of each send of a
// broadcast. Default 5000.
PLATFORM_EXPORT void SetCrossProcessTimeout(uint32_t timeout_ms);

}  // namespace lumora
