// AUsageLog: the dispatcher's usage log, <BasePath>/logs/Usage.log. Each web
// search and each click on a result of a web or news space leaves one line
//   "%03d%02d%02d%02d - " record "\n"
// (day of the year counting from 1, hour, minute, second, local time),
// written through the push engine's encrypted file. Lines are serialised by
// the log's own lock; a failure is told to the dispatcher log and never to
// the request that caused it.
#pragma once

#include <mutex>
#include <string>

#include "dispatcher/export.h"

class CLog;

class DISPATCHER_EXPORT AUsageLog {
 public:
  // Failures are told to `log`, which must outlive this one.
  explicit AUsageLog(CLog& log) : log_(log) {}
  AUsageLog(const AUsageLog&) = delete;
  AUsageLog& operator=(const AUsageLog&) = delete;

  // Appends one line holding `record`. Line breaks inside the record become
  // blanks, so one record is always one line.
  void Log(const std::string& record);

  // Where the lines go; follows BasePath of the settings.
  static std::string Path();

 private:
  CLog& log_;
  std::mutex mu_;
};
