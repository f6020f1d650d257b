// Export macro of the dispatcher library, libDispatcher.so. Everything else
// in the library is hidden; its tests link the object library directly.
#pragma once

#define DISPATCHER_EXPORT __attribute__((visibility("default")))
