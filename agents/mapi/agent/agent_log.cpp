#include "agents/mapi/agent/agent_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace mapi_agent {

namespace {
std::atomic<TIVLogProc> g_proc{nullptr};
std::atomic<bool> g_debug{false};
}  // namespace

void SetLogProc(TIVLogProc proc) { g_proc = proc; }
void SetDebug(bool on) { g_debug = on; }
bool Debug() { return g_debug; }

void Log(const char* file, int line, const char* format, ...) {
  TIVLogProc proc = g_proc;
  if (!g_debug || proc == nullptr) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  proc(0, file, line, "%s", text);
}

}  // namespace mapi_agent
