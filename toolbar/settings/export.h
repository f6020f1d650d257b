// Export macro of the bar's settings library, libTIV_ZB.so. Everything else
// in the library is hidden.
#pragma once

#define TIV_ZB_EXPORT __attribute__((visibility("default")))
