// Test support: what this process has read and written through system
// calls so far, as the kernel counts it (/proc/self/io). Header-only.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

namespace lumora::testing {

// The count named `key` ("rchar", "syscw", ...), or nullopt where the
// kernel does not keep it.
inline std::optional<uint64_t> IoCount(const std::string& key) {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == key + ":") return value;
  }
  return std::nullopt;
}

// Bytes read through system calls.
inline std::optional<uint64_t> BytesRead() { return IoCount("rchar"); }

// Write calls made.
inline std::optional<uint64_t> WriteCalls() { return IoCount("syscw"); }

}  // namespace lumora::testing
