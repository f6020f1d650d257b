// CLog: the dispatcher's own log, <BasePath>/logs/Dispatcher.log.
//
// Line format (one write and flush per line, so lines of several threads
// never mix):
//   "%H:%M.%S  " kind "<source file>: <line>" " - " text "\n"
// with kind "Err:\t", "Msg:\t" or "Socket Error:\t". Errors are written
// whenever the file is open; messages and socket errors only while the
// `Log` setting, read at each Open, is non-zero.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include "dispatcher/export.h"

class DISPATCHER_EXPORT CLog {
 public:
  CLog() = default;
  ~CLog();
  CLog(const CLog&) = delete;
  CLog& operator=(const CLog&) = delete;

  // Opens (creating or truncating) the file when it is not open, writing
  // "Log file created <time>"; then re-reads `Log`. 0 when the file cannot
  // be opened.
  int Open();
  void Close();

  void LogError(const char* file, int line, const char* text);
  void LogErrorCode(const char* file, int line, unsigned code);
  void LogMessage(const char* file, int line, const char* text);
  void LogSocketError(const char* file, int line, int error);
  // printf-style LogMessage and LogError.
  void LogMessagef(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));
  void LogErrorf(const char* file, int line, const char* format, ...)
      __attribute__((format(printf, 4, 5)));

  bool IsOpen() const;
  bool Enabled() const;

  static std::string Path();
  static const char* ErrorCodeText(unsigned code, std::string& scratch);
  static const char* SocketErrorText(int error, std::string& scratch);

 private:
  void Write(bool always, const char* kind, const char* file, int line, const char* text);

  mutable std::mutex mu_;
  std::FILE* file_ = nullptr;  // guarded by mu_
  std::string path_;           // guarded by mu_: where file_ was opened
  int enabled_ = 0;            // guarded by mu_
};
