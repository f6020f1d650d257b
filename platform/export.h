// Export macro of the platform layer, libLumoraPlatform.so. Everything else
// in the library is hidden.
#pragma once

#define PLATFORM_EXPORT __attribute__((visibility("default")))
