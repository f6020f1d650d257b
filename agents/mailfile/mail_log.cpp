// The agent's log switch and procedure: one log for the whole library.
#include "agents/mailfile/mail_log.h"

#include <cstdarg>

#include "common/agent_log.h"

namespace mailfile {

namespace {
AgentLog g_log;
}  // namespace

void SetLogProc(TIVLogProc proc) { g_log.SetProc(proc); }
void SetDebug(bool on) { g_log.SetDebug(on); }
bool Debug() { return g_log.Debug(); }

void Log(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  g_log.LogV(file, line, format, args);
  va_end(args);
}

}  // namespace mailfile
