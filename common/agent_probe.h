// A look at an agent's entry table without enabling it: its library is
// loaded on its own, from the install folder only
// (InstallLibraryPath), initialised for the indexer without
// the indexer's callbacks, shown to the caller, terminated and freed. The
// settings store is not written, and a crash meanwhile leaves the agent as
// it was.
#pragma once

#include <functional>

#include "common/CAgent.h"
#include "common/export.h"

// False when the library does not load, lacks initAgent or refuses to
// initialise; `look` is not called then.
TIV_CMN_EXPORT bool ProbeAgent(const CAgentRecord& record,
                               const std::function<void(AGENT_VECTORS*)>& look);
