// CLog: the dispatcher's own log, <BasePath>/logs/Dispatcher.log.
//
// Line format (one write and flush per line, so lines of several threads
// never mix):
//   "%H:%M.%S  " kind "<source file>: <line>" " - " text "\n"
// with kind "Err:\t", "Msg:\t" or "Socket Error:\t". Errors are written
// whenever the file is open; messages and socket errors only while the
// `Log` setting, read at each Open, is non-zero.
//
// The log is bounded: before a line that would take the file past
// kMaxBytes, the file becomes Dispatcher.old.log (replacing the one kept
// before) and a new Dispatcher.log starts, so the two never hold much more
// than twice kMaxBytes however long the server runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

#include "dispatcher/export.h"
#include "platform/files/stdio_file.h"

class DISPATCHER_EXPORT CLog {
 public:
  static constexpr uint64_t kMaxBytes = 1 << 20;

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
  // Where the file rolls over; tests lower it.
  void SetMaxBytes(uint64_t bytes);

  static std::string Path();
  // Where the file goes when it rolls over.
  static std::string OldPath();
  static const char* ErrorCodeText(unsigned code, std::string& scratch);
  static const char* SocketErrorText(int error, std::string& scratch);

 private:
  void Write(bool always, const char* kind, const char* file, int line, const char* text);
  // Opens path_ afresh and writes its first line; false when it cannot.
  // REQUIRES: mu_ held, file_ closed.
  bool StartFile();
  // Writes `text` and counts it. REQUIRES: mu_ held, file_ open.
  void Put(const std::string& text);

  mutable std::mutex mu_;
  lumora::UniqueFile file_;         // guarded by mu_; mode 0600
  std::string path_;                // guarded by mu_: where file_ was opened
  std::string old_path_;            // guarded by mu_: where it rolls over to
  uint64_t size_ = 0;               // guarded by mu_: bytes in file_
  uint64_t max_bytes_ = kMaxBytes;  // guarded by mu_
  int enabled_ = 0;                 // guarded by mu_
};
