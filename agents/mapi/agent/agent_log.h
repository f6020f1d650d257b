// The MAPI agent's log (common/agent_log.h), one for the whole library.
#pragma once

#include "common/agent_log.h"

namespace mapi_agent {

inline AgentLog g_log;

}  // namespace mapi_agent

#define MA_LOG(...) ::mapi_agent::g_log.Log(__FILE__, __LINE__, __VA_ARGS__)
