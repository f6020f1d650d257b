// ServerContext: what one dispatcher server shares among its threads: the
// settings and the search tree, the log, the web session, the usage log,
// the local search's backends and result buffer, the loaded agents and the
// help file. The application object owns the one context and hands it to
// the listener, which hands it to each connection; it outlives both.
//
// Locking: search_mu_ guards the backends and the result buffer and
// serialises local searches, so there is one search lock per server.
// agents_mu_ guards the agents; the application takes it after its own
// lock and never the other way round, so that a connection thread never
// waits on the application while the server's stop waits for that thread.
// help_mu_ guards the help path. The settings, the logs and the session
// guard themselves.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/field_lookup.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/AUsageLog.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CLog.h"
#include "dispatcher/export.h"
#include "dispatcher/local_searcher.h"

struct OBJECT_HANDLE;

class DISPATCHER_EXPORT ServerContext {
 public:
  ServerContext();
  ~ServerContext();
  ServerContext(const ServerContext&) = delete;
  ServerContext& operator=(const ServerContext&) = delete;

  CLog& Log() { return log_; }
  // The settings, loaded at first use.
  CConfigInfo& Config();
  AInternetSession& Session() { return session_; }
  AUsageLog& Usage() { return usage_; }

  // Installs the backends used by later searches (null: none; a search then
  // answers with an error message). Not owned; they must outlive the server.
  void SetLocalSearchBackend(LocalSearcher* searcher, AgentFieldLists* fields);
  // Install `fields` / `searcher` only when none is installed yet.
  void InstallDefaultFieldLists(AgentFieldLists* fields);
  void InstallDefaultSearcher(LocalSearcher* searcher);
  // Takes `fields` out of later searches when they are the installed ones.
  void RemoveFieldLists(AgentFieldLists* fields);
  // The installed field lists (may be null); they outlive the server.
  AgentFieldLists* FieldLists();
  // Whether both a searcher and field lists are installed.
  bool SearchReady();
  // Runs `fn(searcher, buffer)` under the search lock with the installed
  // searcher and the shared result buffer. REQUIRES: SearchReady().
  template <typename F>
  auto WithSearcher(F&& fn) {
    std::lock_guard<std::mutex> lock(search_mu_);
    return fn(*searcher_, buffer_);
  }
  // Whether the installed searcher's index holds the document of `handle`;
  // false with no searcher. Result requests name only such documents.
  bool IndexHoldsObject(const OBJECT_HANDLE* handle);
  // The field lists of the agent services of search space `service`, merged
  // (highest agent service first), over the installed field lists; a lookup
  // that knows no field when there is no such space. The installed lists
  // outlive the server, so the lookup may be kept for one request.
  std::unique_ptr<AFieldLookup> SearchSpaceFields(int service);

  // Runs `fn` with the loaded agents under agents_mu_ (connection threads
  // open results through them). The server's threads are stopped before the
  // agents are unloaded.
  template <typename F>
  auto WithAgents(F&& fn) {
    std::lock_guard<std::mutex> lock(agents_mu_);
    return fn(agents_);
  }

  // The help file the library opens, kept when the server starts (the
  // language's file then).
  std::string HelpPath() const;
  void SetHelpPath(std::string path);

 private:
  CLog log_;
  AInternetSession session_;
  std::once_flag config_once_;
  std::unique_ptr<CConfigInfo> config_;
  AUsageLog usage_;

  std::mutex search_mu_;
  LocalSearcher* searcher_ = nullptr;  // guarded by search_mu_
  AgentFieldLists* fields_ = nullptr;  // guarded by search_mu_
  std::vector<char> buffer_;           // guarded by search_mu_

  std::mutex agents_mu_;
  CAgent agents_;  // guarded by agents_mu_

  mutable std::mutex help_mu_;
  std::string help_path_;  // guarded by help_mu_
};
