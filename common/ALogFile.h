// ALogFile: the process's diagnostic log, one file per module (the
// executable's base name + ".LOG" in the logs folder of BasePath). Each
// piece is appended under a file lock, so several processes can share one
// log; nothing is buffered between writes.
//
// File format: text lines ended by CR LF.
//   header  69 "*", "Lumora Trovix  1.0<TAB>(Build 442, <build date>)",
//           an empty line, "Log file generated on <time>.", an empty line;
//           written before the first text of the process
//   entry   "<time>, <source file>, line <n>,<TAB><text>" (the prefix left
//           out when the level has both bits 0x100 and 0x200)
//   footer  an empty line, "Logfile completed on <time>.", 69 "-", an
//           empty line; written when the object is destroyed
// Entry times are "%d-%b-%Y %H:%M.%S", header and footer times
// "%d-%b-%Y %H:%M:%S", local time.
#pragma once

#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

namespace tiv_cmn {

class ALogFile {
 public:
  // A log past this size is started afresh when a process opens it.
  static constexpr uintmax_t kMaxKeptSize = 307200;
  // The longest entry text; longer texts are cut.
  static constexpr size_t kMaxText = 1023;

  // Makes the log folder (and its parents). keep 0 starts an existing log
  // afresh, keep 1 only when larger than kMaxKeptSize. A log started afresh
  // is kept as PreviousPath(path), in place of the one kept before: a
  // process started again after a crash keeps what the crashed one wrote.
  // A folder that cannot be made disables the log for the object's life.
  ALogFile(const std::string& path, int keep);
  // Writes the footer (and the header first when nothing was written).
  ~ALogFile();
  ALogFile(const ALogFile&) = delete;
  ALogFile& operator=(const ALogFile&) = delete;

  // One entry: prefix, `text` and the line end, written as a whole.
  void Log(int level, const char* source_file, int line, const char* text);

  const std::string& path() const { return path_; }

  // Told of a write that failed: the log's path and the error's
  // description. Called outside the log's lock, so it may wait for a person.
  using FailureReporter = void (*)(const std::string& path, const std::string& error);
  // The reporter of every log of the process; with none, a failed write is
  // only lost. The library's messages install theirs when it is loaded.
  static void SetFailureReporter(FailureReporter reporter);

  // Where the log before `path` is kept: ".OLD" put before the file name's
  // extension ("TIV_BRINDO.OLD.LOG"), or after a name without one.
  static std::string PreviousPath(const std::string& path);

 private:
  // Writes header (once) and `text` as one locked append.
  void Write(const std::string& text);
  std::string Header() const;

  const std::string path_;
  const time_t created_;
  bool folder_ready_ = false;
  std::mutex mu_;
  bool header_written_ = false;  // guarded by mu_
};

// "<executable's base name>.LOG" in BasePath/logs, or in ../logs beside the
// executable's folder when BasePath cannot be read.
std::string DefaultLogPath();

// "%d-%b-%Y %H:%M:%S" (header) or "%d-%b-%Y %H:%M.%S" (entry) of `t`, local.
std::string LogTime(time_t t, bool entry);

}  // namespace tiv_cmn
