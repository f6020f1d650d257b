#include "common/TIVLog.h"

#include <cstdarg>
#include <cstdio>

#include "common/ALogFile.h"
#include "common/common_library.h"

void TIVLog(int level, const char* sourceFile, int line, const char* format, ...) {
  char text[tiv_cmn::ALogFile::kMaxText + 1] = "";
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
  }
  tiv_cmn::CommonLibrary::Get().log().Log(level, sourceFile, line, text);
}
