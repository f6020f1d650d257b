// A plug-in that the platform tests load: one exported C function.
extern "C" __attribute__((visibility("default"))) int LumoraTestAnswer(int x) { return x + 42; }
