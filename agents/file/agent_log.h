// The file agent's log (common/agent_log.h), one for the whole library:
// the walk, the reader and the converter host of one loaded library share it.
#pragma once

#include "common/agent_log.h"

namespace file_agent {

inline AgentLog g_log;

}  // namespace file_agent

#define FA_LOG(...) ::file_agent::g_log.Log(__FILE__, __LINE__, __VA_ARGS__)
