// AZBConfig: how long an indexed page stays in the index (slot 3). A page
// is kept while it is younger than 90 days, by the wall clock in seconds
// since 1970, which tests replace.
#pragma once

#include <cstdint>

#include "common/agent_contract.h"

namespace zba {

class AZBConfig {
 public:
  static constexpr int64_t kExpirySeconds = 7776000;  // 90 days

  using NowProc = int64_t (*)();
  // The clock of every AZBConfig; null restores the real one.
  static void SetClock(NowProc now);

  virtual ~AZBConfig() = default;
  // 1 keep, 0 drop.
  int32_t Keep(const OBJECT_HANDLE* handle, uint32_t doc_time) const;
};

}  // namespace zba
