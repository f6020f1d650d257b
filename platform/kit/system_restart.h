// Restarting the system: the product may ask for it, but a user program
// never reboots the machine here. A request is recorded (stderr, or the
// test sink) and reported as failed, so that the caller tells the user to
// restart by hand.
#pragma once

#include <functional>
#include <string>

#include "platform/export.h"

namespace lumora {

// Records the request; always false (the restart did not start).
PLATFORM_EXPORT bool RequestSystemRestart(const std::string& requester);

// Receives each request instead of stderr. Empty: back to stderr.
using SystemRestartSink = std::function<void(const std::string& requester)>;
PLATFORM_EXPORT void SetSystemRestartSink(SystemRestartSink sink);

}  // namespace lumora
