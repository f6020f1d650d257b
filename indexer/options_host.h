// What the options sheet and its two indexer pages need of the main dialog:
// its window, the index folder, the schedule and notification settings it
// holds, whether runs exist, the agent table, and the calls that apply a
// page's OK. CBrindoDlg is the host of the running program; tests give
// their own.
#pragma once

#include <initializer_list>
#include <string>

#include "indexer/indexer_settings.h"
#include "indexer/schedule.h"
#include "platform/win_types.h"

class CAgent;
struct BrindoIFVectors;

namespace indexer {

class OptionsHost {
 public:
  virtual ~OptionsHost() = default;

  virtual HWND OptionsParent() const = 0;
  virtual std::string IndexFolder() const = 0;
  virtual ScheduleRecord CurrentSchedule() const = 0;
  virtual Notification CurrentNotification() const = 0;
  // A crawl or single-object runs exist.
  virtual bool RunsExist() const = 0;
  // The agent table (null when no agents are loaded) and the callbacks
  // that agents enabled from the sheet receive.
  virtual CAgent* AgentTable() = 0;
  virtual BrindoIFVectors* AgentCallbacks() = 0;

  // The schedule page's OK: compute, save and show the schedule; store the
  // notification; make `dir` the index folder.
  virtual void ApplySchedule(const ScheduleRecord& schedule) = 0;
  virtual void ApplyNotification(const Notification& notification) = 0;
  virtual void ApplyIndexFolder(const std::string& dir) = 0;
  // The documents page's OK: the dispatcher re-reads the agents.
  virtual void UpdateLoadedAgents() = 0;
};

}  // namespace indexer

namespace indexer {

// A message text with its numbered inserts ("%1!s!", "%2!d!", 1 to 9)
// replaced by `args` in order, in one pass: an inserted text is never read
// for inserts. An insert without its argument stays as it is.
inline std::string InsertArgs(const char* format, std::initializer_list<std::string> args) {
  std::string text;
  for (const char* p = format; *p != '\0'; ++p) {
    const size_t n = static_cast<size_t>(p[1] - '1');
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && n < args.size() && p[2] == '!' &&
        (p[3] == 's' || p[3] == 'd') && p[4] == '!') {
      text += args.begin()[n];
      p += 4;
      continue;
    }
    text += *p;
  }
  return text;
}

}  // namespace indexer
