// The mail-file agent's log (common/agent_log.h), one for the whole library.
#pragma once

#include "common/agent_log.h"

namespace mailfile {

inline AgentLog g_log;

}  // namespace mailfile

#define MF_LOG(...) ::mailfile::g_log.Log(__FILE__, __LINE__, __VA_ARGS__)
