// Export macro of the core class library, libFoundry.so. Everything else in
// the library is hidden.
#pragma once

#define FOUNDRY_EXPORT __attribute__((visibility("default")))
