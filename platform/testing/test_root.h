// Test support: every test runs with a fresh per-user root of its own
// (LUMORA_ROOT set, XDG_RUNTIME_DIR unset so that runtime endpoints live in
// the root too), removed after the test. Linked into every test program.
#pragma once

#include <string>

namespace lumora::testing {

// The root of the running test.
const std::string& TestRoot();

// The folder that holds the built programs, libraries and plug-ins.
std::string BinDir();

}  // namespace lumora::testing
