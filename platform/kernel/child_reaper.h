// The reaper of children that were let go: a child whose Process goes
// before the child has ended is handed here, and is waited for (reaped) the
// moment it ends, so that a launch leaves no zombie behind however long the
// program runs on and whether or not it ever starts another child.
//
// One thread does the waiting while any child is handed over, and ends
// when none is left. It waits on each child's pidfd, or, where the kernel
// has none, looks at the children at short intervals. Only the pids handed
// over are ever waited for, never "any child", so that children which
// others wait for themselves are left to them. A process made by fork()
// starts with no children handed over.
#pragma once

#include <sys/types.h>

#include "platform/files/fd.h"

namespace lumora {

// Waits for `pid`, a child of this process that has not yet been waited for,
// once it ends. `pidfd` is the child's pidfd (invalid where the kernel has
// none); the reaper owns it from now on.
void ReapWhenEnded(pid_t pid, UniqueFd pidfd);

}  // namespace lumora
