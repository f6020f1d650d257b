// Process-wide state of the bar agent library (one copy per process): what
// the first initAgent kept, the log switch, the texts of its string table
// and the RPC link, which exists only in the indexer (client kinds 1 and 2).
//
// Locking: Module::mu serialises initAgent and terminateAgent. The log
// switch and the log procedure are plain atomics read on any thread. The
// page queue has its own lock (AZBDocument.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "common/TIVLog.h"
#include "common/agent_contract.h"
#include "platform/controls/string_table.h"

namespace zba {

class AZBIf;
class AZBConfig;

// String table ids.
constexpr int kStrDisplayName = 1;
constexpr int kStrNotIndexed = 2;
constexpr int kStrLinkFailed = 3;

struct Module {
  std::mutex mu;
  int init_count = 0;  // guarded by mu
  std::atomic<uint32_t> agent_type{0};
  std::atomic<IndexObjectProc> index_object{nullptr};
  std::atomic<TIVLogProc> log_proc{nullptr};
  std::atomic<int32_t> log_switch{0};
  std::string language;               // guarded by mu
  std::unique_ptr<AZBIf> link;        // set and reset under mu
  std::unique_ptr<AZBConfig> config;  // set and reset under mu
};

// Made with the entry points that fill it (zb_agent.cpp), which stand on
// the link and the settings it owns.
Module& M();

// The string table; initAgent attaches the language library
// "TIV_ZBA<code>.so" and the last terminateAgent frees it.
lumora::StringTable& Strings();
// Text `id` of the string table: the language library's when it has one.
const char* String(int id);

// One line at level 0 through the log procedure; unless `always`, only
// while the log switch is on.
void Log(bool always, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

}  // namespace zba

#define ZBA_LOG(...) ::zba::Log(false, __FILE__, __LINE__, __VA_ARGS__)
#define ZBA_LOG_ALWAYS(...) ::zba::Log(true, __FILE__, __LINE__, __VA_ARGS__)
