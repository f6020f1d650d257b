// The module lock count; see class_ids.h.
#include "hub/contentsource/class_ids.h"

#include <atomic>

namespace {

std::atomic<LONG> module_locks{0};

}  // namespace

void LockModule() { ++module_locks; }
void UnlockModule() { --module_locks; }
LONG ModuleLockCount() { return module_locks.load(); }
