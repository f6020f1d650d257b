// A library in the converter folder without the converter exports.
extern "C" __attribute__((visibility("default"))) int NotAConverter() { return 1; }
