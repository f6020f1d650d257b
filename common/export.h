// Export macro of the common library, libTIV_CMN.so. Everything else in the
// library is hidden.
#pragma once

#define TIV_CMN_EXPORT __attribute__((visibility("default")))
