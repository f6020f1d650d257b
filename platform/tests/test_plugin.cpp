// A plug-in that the platform tests load: one exported C function, and a
// window-hook procedure (the shape of HOOKPROC) that passes on nothing.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int LumoraTestAnswer(int x) { return x + 42; }

extern "C" __attribute__((visibility("default"))) int32_t LumoraTestHook(int32_t, uint32_t,
                                                                         int32_t) {
  return 0;
}
