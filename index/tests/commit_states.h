// Test support: a run of numbered commits, each of one small document, and
// the one state the first n of them leave. Commit k (from 1) adds a
// document of three locations: "common", "w<k>" and the document end, with
// day k and data "doc <k>". Fault tests commit through them and check that
// whatever stopped the run left exactly a committed state.
#pragma once

#include <cstdint>
#include <string>

#include "index/core/batch.h"

namespace lumora::idx::testing {

// The batch of commit number `k` (from 1).
Qe4BatchRef NumberedBatch(uint32_t k);

// The index in `dir` passes the checker and holds the state of exactly
// `version` commits (none: an empty index). Fails the test otherwise.
void ExpectCommittedState(const std::string& dir, uint32_t version);

}  // namespace lumora::idx::testing
