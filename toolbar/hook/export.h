// Export macro of the hook library, libTivHook.so. Everything else in the
// library is hidden.
#pragma once

#define TIVHOOK_EXPORT __attribute__((visibility("default")))
