// Test support: a cap on the memory a process may take from now on, so that
// a reader whose memory grows without end fails at once, inside a death
// test's child, instead of taking the machine's memory before it fails.
// Header-only.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace lumora::testing {

// The bytes of the process's data: its heap and private writable mappings,
// as /proc/self/status counts them (VmData); 0 when unknown.
inline size_t DataBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmData:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Caps the process's data at what it holds now plus `more` bytes: an
// allocation past the cap fails. The cap is counted from now because a
// sanitizer build holds terabytes of shadow before main. Nothing lifts it:
// call it in a death test's child only. False when it could not be set.
inline bool CapDataGrowth(size_t more) {
  const size_t now = DataBytes();
  if (now == 0) return false;
  const rlimit cap{now + more, now + more};
  return setrlimit(RLIMIT_DATA, &cap) == 0;
}

}  // namespace lumora::testing
