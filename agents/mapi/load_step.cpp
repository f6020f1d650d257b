// Steps of a walk, numbered process-wide so that no two steps share one.
#include "agents/mapi/load_step.h"

#include <atomic>

namespace mapi {

namespace {

std::atomic<uint64_t> g_last_step{0};
thread_local uint64_t t_step = 0;

}  // namespace

LoadStep::LoadStep() : outer_(t_step == 0) {
  if (outer_) t_step = g_last_step.fetch_add(1, std::memory_order_relaxed) + 1;
}

LoadStep::~LoadStep() {
  if (outer_) t_step = 0;
}

uint64_t LoadStep::Current() { return t_step; }

}  // namespace mapi
