// An agent's own log: entries go to the log procedure that initAgent was
// given, at level 0, and only while the agent's debug flag is on. Each agent
// library holds one for its walk, reader and pages; the flag is off when the
// library is loaded.
#pragma once

#include <atomic>
#include <cstdarg>

#include "common/TIVLog.h"
#include "common/export.h"

class TIV_CMN_EXPORT AgentLog {
 public:
  // The procedure may be null: nothing is logged then.
  void SetProc(TIVLogProc proc) { proc_ = proc; }
  void SetDebug(bool on) { debug_ = on; }
  bool Debug() const { return debug_; }

  // vprintf-style; nothing happens while the flag is off. A text is cut at
  // 1023 bytes.
  void LogV(const char* file, int line, const char* format, va_list args) const;
  void Log(const char* file, int line, const char* format, ...) const
      __attribute__((format(printf, 4, 5)));

 private:
  std::atomic<TIVLogProc> proc_{nullptr};
  std::atomic<bool> debug_{false};
};

// A plain procedure that logs to `log`, for a host that takes a function
// pointer (common/CCustomExtension.h).
template <const AgentLog& log>
void LogTo(const char* file, int line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  log.LogV(file, line, format, args);
  va_end(args);
}
