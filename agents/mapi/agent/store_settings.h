// What the worker (CFindObjectHandle) reads of the agent's settings when it
// opens message stores. The settings object (CMAPIRegistry) gives it, so the
// worker holds its settings without depending on their owner.
#pragma once

#include <cstdint>

namespace mapi_agent {

class StoreSettings {
 public:
  // "IPPS": 1 opens the stores with MDB_WRITE alone, else also with
  // MAPI_BEST_ACCESS and MDB_NO_DIALOG.
  virtual uint32_t GetIPPS() = 0;

 protected:
  ~StoreSettings() = default;
};

}  // namespace mapi_agent
