// Export macro of the index search client, libTIVS_IDX.so. Everything else
// in the library is hidden.
#pragma once

#define TIVS_IDX_EXPORT __attribute__((visibility("default")))
