// The toolbar program's log switch and log lines; see hub_log.h.
#include "hub/handover/hub_log.h"

#include <cstdarg>

#include "common/TIVLog.h"
#include "platform/mfc/CString.h"

std::atomic<int> gHubLogFlag{0};

void HubLog(const char* source_file, int line, const char* format, ...) {
  if (gHubLogFlag.load() == 0) return;
  va_list args;
  va_start(args, format);
  CString text;
  text.FormatV(format, args);
  va_end(args);
  TIVLog(0, source_file, line, "%s", static_cast<const char*>(text));
}
