// Test support: the two addresses that `TIV_BRINDO --serve` prints, the
// settings address first and the search address last.
#pragma once

#include <regex>
#include <string>

#include "platform/testing/program.h"
#include "platform/testing/test_root.h"

namespace brindo::testing {

struct ServedPorts {
  std::string settings, search;
};

// The ports of `server` once it has printed both; empty ones when it has
// not within the wait.
inline ServedPorts WaitForPorts(const lumora::testing::Program& server) {
  const std::regex lines(
      "Settings at http://127\\.0\\.0\\.1:([0-9]+)/\n(.*\n)*Search at "
      "http://127\\.0\\.0\\.1:([0-9]+)/");
  ServedPorts ports;
  lumora::testing::Eventually([&] {
    std::smatch m;
    const std::string out = server.Output();
    if (std::regex_search(out, m, lines)) ports = {m[1].str(), m[3].str()};
    return !ports.search.empty();
  });
  return ports;
}

}  // namespace brindo::testing
