#include "common/messages.h"

#include <cstdarg>
#include <cstdio>

#include "common/TIVLog.h"

namespace tiv_cmn {

CString FormatText(const char* format, ...) {
  CString out;
  va_list args;
  va_start(args, format);
  out.FormatV(format, args);
  va_end(args);
  return out;
}

void ShowMessageBox(const CString& text) {
  TIVLog(0, "messages.cpp", __LINE__, "%s: %s", kAppName, static_cast<const char*>(text));
}

void ReportLogFailure(const std::string& path, const std::string& error) {
  CString text(kMsgLogDataLost);
  text.Replace("%1!s!", path.c_str());
  text.Replace("%2!s!", error.c_str());
  fprintf(stderr, "%s: %s\n", kAppName, static_cast<const char*>(text));
}

}  // namespace tiv_cmn
