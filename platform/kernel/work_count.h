// Counts of work done, which tests read to check that a piece of work is
// done no more often than it must be (a mailbox opened once a crawl, a
// message parsed once a step). A counter is a static of the code that does
// the work, under a name; CountOf reads it by that name, summed over every
// loaded copy of that code. The product reads none.
//
//   const lumora::WorkCounter g_parses(kMessageParses);  // in the worker
//   g_parses.Add();
//   const uint64_t before = lumora::CountOf(kMessageParses);  // in a test
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "platform/export.h"

namespace lumora {

class PLATFORM_EXPORT WorkCounter {
 public:
  // REQUIRES: `name` outlives the counter (a literal).
  explicit WorkCounter(const char* name);
  ~WorkCounter();
  WorkCounter(const WorkCounter&) = delete;
  WorkCounter& operator=(const WorkCounter&) = delete;

  void Add() const { count_.fetch_add(1, std::memory_order_relaxed); }
  uint64_t count() const { return count_.load(std::memory_order_relaxed); }
  const char* name() const { return name_; }

 private:
  const char* const name_;
  mutable std::atomic<uint64_t> count_{0};
};

// The work counted under `name` so far. A name that no loaded code counts
// ends the process with a line on stderr, as a test that read it would
// otherwise pass on nothing.
PLATFORM_EXPORT uint64_t CountOf(std::string_view name);

}  // namespace lumora
