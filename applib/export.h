// Export macro of the application library, libTivLib.so. Everything else in
// the library is hidden.
#pragma once

#define TIVLIB_EXPORT __attribute__((visibility("default")))
