// System restart requests; see system_restart.h.
#include "platform/kit/system_restart.h"

#include <cstdio>
#include <mutex>

namespace lumora {

namespace {
std::mutex sink_mutex;
SystemRestartSink sink;  // guarded by sink_mutex
}  // namespace

bool RequestSystemRestart(const std::string& requester) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  if (sink) {
    sink(requester);
  } else {
    fprintf(stderr, "system restart requested by %s; not done\n", requester.c_str());
  }
  return false;
}

void SetSystemRestartSink(SystemRestartSink new_sink) {
  std::lock_guard<std::mutex> lock(sink_mutex);
  sink = std::move(new_sink);
}

}  // namespace lumora
