#include "platform/kernel/work_count.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace lumora {

namespace {

// The counters of the code loaded now. Guarded by mu.
struct Counters {
  std::mutex mu;
  std::vector<const WorkCounter*> live;
};

Counters& TheCounters() {
  static Counters* counters = new Counters;  // never destroyed: counters outlive statics
  return *counters;
}

}  // namespace

WorkCounter::WorkCounter(const char* name) : name_(name) {
  Counters& counters = TheCounters();
  std::lock_guard<std::mutex> l(counters.mu);
  counters.live.push_back(this);
}

WorkCounter::~WorkCounter() {
  Counters& counters = TheCounters();
  std::lock_guard<std::mutex> l(counters.mu);
  counters.live.erase(std::find(counters.live.begin(), counters.live.end(), this));
}

uint64_t CountOf(std::string_view name) {
  Counters& counters = TheCounters();
  std::lock_guard<std::mutex> l(counters.mu);
  uint64_t sum = 0;
  bool counted = false;
  for (const WorkCounter* counter : counters.live) {
    if (name != counter->name()) continue;
    sum += counter->count();
    counted = true;
  }
  if (!counted) {
    fprintf(stderr, "No code loaded counts \"%s\".\n", std::string(name).c_str());
    abort();
  }
  return sum;
}

}  // namespace lumora
