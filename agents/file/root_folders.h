// The folders of the file agent's roots, in the canonical form that
// lumora::LiesWithin compares with. What the agent walks into, opens in an
// application and lets the local server show lies inside them; a link whose
// target lies outside every one of them is not followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace file_agent {

// The folders of every root of the agent of `type` (its "Roots" subkeys).
std::vector<std::string> AgentRootFolders(uint32_t type);

// The folders of root `root_key` ("<agent key>\Roots\<name>") and of every
// other root of the same agent, when that agent's "Type" can be read.
std::vector<std::string> RootFoldersBeside(const std::string& root_key);

}  // namespace file_agent
