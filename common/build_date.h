// The date and time of the build, as the logs' headers and the About box
// show it: "Www Mmm dd hh:mm:ss yyyy", the C library's asctime form (the
// day padded with a blank), e.g. "Tue Dec 15 13:20:00 2026".
#pragma once

#include "common/export.h"

// The moment the compiler built this library (its __DATE__ and __TIME__,
// which follow SOURCE_DATE_EPOCH when a reproducible build sets it).
TIV_CMN_EXPORT const char* BuildDate();
