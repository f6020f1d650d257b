// ServerContext: what one dispatcher server shares among its threads: the
// settings and the search tree, the log, the web session, the usage log,
// the local search's backends and result buffer, the loaded agents, the
// help file, the page template, the request files, the proxy whose
// address was recorded and the key that signs links. The application object owns the one context
// and hands it to the listener, which hands it to each connection; it outlives both.
//
// Locking: search_mu_ guards the backends and the result buffer and
// serialises local searches, so there is one search lock per server.
// agents_mu_ guards the agents; the application takes it after its own
// lock and never the other way round, so that a connection thread never
// waits on the application while the server's stop waits for that thread.
// help_mu_ guards the help path, template_mu_ the page template, tip_mu_
// the tips' random numbers, proxy_mu_ the recorded proxy. None of these
// is taken while another is held. The settings, the logs, the session and
// the request files guard themselves; the link key never changes.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "common/CAgent.h"
#include "common/field_lookup.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/AUsageLog.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CLog.h"
#include "dispatcher/export.h"
#include "dispatcher/field_lists.h"
#include "dispatcher/kem_searcher.h"
#include "dispatcher/local_searcher.h"
#include "dispatcher/request_file.h"
#include "platform/kernel/signing_key.h"
#include "platform/mfc/CString.h"

struct AHtmlTemplate;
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
  // Installs the index library's searcher unless a searcher is installed.
  void InstallIndexSearcher();

  // Builds the server's own field lists from the loaded agents (the map's
  // Initialise) and installs them for local searches unless the host
  // installed its own. A failure (false or an exception) is logged, leaves
  // the lists uninitialised and takes them out of local searches. Called
  // with the agents, inside WithAgents.
  bool InitialiseFieldLists(CAgent& agents);
  // The same with `initialise` in place of the map's Initialise; for tests.
  bool InitialiseFieldListsWith(const std::function<bool()>& initialise);
  // The map's Refresh, or false while the lists are uninitialised. Called
  // with the agents, inside WithAgents.
  bool RefreshFieldLists(CAgent& agents);
  // The server's own lists, as InitialiseFieldLists and RefreshFieldLists
  // left them.
  const AMapFieldLists& ServerFieldLists() const { return map_fields_; }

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

  // Runs `fn(current)` under template_mu_ with the page template as loaded
  // last (null before the first load); AHtml loads and replaces it.
  template <typename F>
  auto WithPageTemplate(F&& fn) {
    std::lock_guard<std::mutex> lock(template_mu_);
    return fn(template_);
  }
  // A pseudo-random number below `count`: which tip a page shows.
  unsigned PickTip(unsigned count);

  // The request files behind the links of offline pages.
  RequestFileNamer& RequestFiles() { return request_files_; }

  // The key that signs the result links of engines' pages, made afresh for
  // each run (result_request.h).
  const lumora::SigningKey& LinkKey() const { return link_key_; }

  // Notes `proxy` as the proxy whose address is recorded; false when it
  // was the one noted last, so that each proxy put in force is recorded
  // once.
  bool NoteRecordedProxy(const CString& proxy);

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
  KemSearcher index_searcher_;         // holds no state
  // Filled and refreshed with the agents, under agents_mu_; searches read
  // it through fields_ (the map's availability bits are single words).
  AMapFieldLists map_fields_;
  std::atomic<bool> map_fields_ready_{false};

  std::mutex agents_mu_;
  CAgent agents_;  // guarded by agents_mu_

  mutable std::mutex help_mu_;
  std::string help_path_;  // guarded by help_mu_

  // Held while the template file is read, so that builders wait for the
  // first load instead of reading the file again.
  std::mutex template_mu_;
  std::shared_ptr<const AHtmlTemplate> template_;  // guarded by template_mu_

  std::mutex tip_mu_;
  std::minstd_rand tip_random_;  // guarded by tip_mu_

  std::mutex proxy_mu_;
  CString proxy_recorded_;  // guarded by proxy_mu_

  RequestFileNamer request_files_;
  const lumora::SigningKey link_key_;
};
