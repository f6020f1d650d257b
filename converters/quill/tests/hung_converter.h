// Test support: the mark a converter leaves when a test document hangs it
// (tests/folder_agent.cpp), so that a test moves its clock on once the
// converter it waits for is seen hung, and never by how fast a machine is.
#pragma once

#include <fstream>
#include <optional>
#include <string>

#include "platform/kernel/process.h"

namespace quill {

inline constexpr char kHungSuffix[] = ".hung";

// The process id of the converter that hung on `folder`/`name`, once it has
// said so; a later hang on the same name replaces it.
inline std::optional<pid_t> HungConverter(const std::string& folder, const std::string& name) {
  std::ifstream in(folder + "/" + name + kHungSuffix);
  long long pid = 0;
  if (!(in >> pid) || pid <= 0) return std::nullopt;
  return static_cast<pid_t>(pid);
}

}  // namespace quill
