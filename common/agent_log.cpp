// An agent's log switch and procedure.
#include "common/agent_log.h"

#include <cstdio>

void AgentLog::LogV(const char* file, int line, const char* format, va_list args) const {
  TIVLogProc proc = proc_;
  if (!debug_ || proc == nullptr) return;
  char text[1024];
  vsnprintf(text, sizeof text, format, args);
  proc(0, file, line, "%s", text);
}

void AgentLog::Log(const char* file, int line, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  LogV(file, line, format, args);
  va_end(args);
}
