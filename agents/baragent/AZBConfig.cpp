#include "agents/baragent/AZBConfig.h"

#include <atomic>
#include <chrono>

#include "agents/baragent/zb_module.h"

namespace zba {

namespace {

int64_t RealNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::atomic<AZBConfig::NowProc> g_now{RealNow};

}  // namespace

void AZBConfig::SetClock(NowProc now) { g_now = now != nullptr ? now : RealNow; }

int32_t AZBConfig::Keep(const OBJECT_HANDLE* handle, uint32_t doc_time) const {
  const int64_t left = int64_t{doc_time} + kExpirySeconds - g_now.load()();
  const int length = static_cast<int>(handle->size);
  const char* text = reinterpret_cast<const char*>(handle->data);
  if (left > 0) {
    ZBA_LOG("Keeping object %.*s.  Date %d seconds.", length, text, static_cast<int>(doc_time));
    return 1;
  }
  ZBA_LOG("Deleting object %.*s.  Out of date by %d seconds.", length, text,
          static_cast<int>(left));
  return 0;
}

}  // namespace zba
