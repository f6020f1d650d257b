// Export macro of the index engine, libTIV_IDX.so. Everything else in the
// library is hidden; tests reach internals through the object library.
#pragma once

#define TIV_IDX_EXPORT __attribute__((visibility("default")))
