// CConfigInfo: the dispatcher's settings, from the Dispatcher key under the
// product root, and the library's copy of the search tree.
//
// Connection threads read settings through the getters, which take mu_; the
// tree is guarded by tree_mu_ (shared for look-ups, exclusive for selection
// and reloads), so a service is handed out as a copy, never as a pointer
// into a tree that another thread may reload.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "applib/AFolderTree.h"
#include "applib/ASearchService.h"
#include "applib/CIEBrowser.h"
#include "applib/CNetscapeBrowser.h"
#include "dispatcher/export.h"
#include "dispatcher/settings_key.h"
#include "platform/mfc/CString.h"

class AInternetSession;
class CLog;

class DISPATCHER_EXPORT CConfigInfo {
 public:
  // Loads the settings and the tree. Failures are told to `log`; the proxy
  // in force and the user agent go to `session`. Both must outlive this.
  CConfigInfo(CLog& log, AInternetSession& session);

  // Reads every setting; missing values take their defaults.
  void Load();
  // Writes the proxy state, and with `all` the user's settings too. Only
  // when `may_write` (this process holds the run mutex); 0 otherwise.
  int Save(bool all, bool may_write);
  // Save for the settings' own changes: writes only once SetMayWrite(true)
  // said that this process holds the run mutex.
  int Save(bool all);
  void SetMayWrite(bool may_write);

  uint16_t Port() const;
  void SetPort(uint16_t port);
  // Stores Port(), so that the next start tries the port this one bound
  // first and a bookmarked search address keeps working. Only once
  // SetMayWrite(true); 0 otherwise.
  int SavePort();
  // The install folder, ending with "/".
  std::string AppPath() const;
  // "d" or "c" for kind 0 local, 1 web, 2 news.
  CString ResultFormat(int kind) const;
  void SetResultFormat(int kind, char letter);
  // TARGET="_top" or TARGET="_tivTarget".
  CString TargetAttribute(int kind) const;
  bool HitHighlight() const;
  CString BackgroundColour() const;
  CString ForegroundColour() const;
  uint32_t NumResults() const;
  uint32_t MaxResults() const;
  bool ExpandQueries() const;
  // Milliseconds in which a request head must arrive whole.
  uint32_t RequestHeadTimeout() const;
  int CurrentBrowser() const;
  bool ManualProxy() const;

  // The browser kind from a user-agent text: 1 Navigator, 2 Internet
  // Explorer, 3 manual proxy; nothing for others.
  void SetUserAgent(const CString& user_agent);
  // Takes the proxy of browser kind 1 (Navigator's settings), 2 (Internet
  // Explorer's) or 3 (the manual record), each read on first use; a change
  // of the proxy in force goes to the web session and is saved.
  void SetCurrentBrowser(int kind, const CString& user_agent);
  // What engines are told: the browser's user agent (without any "via"
  // part of ours it already carries), then " via " and the product with
  // its version ("Lumora Trovix1.0").
  static CString ViaUserAgent(const CString& user_agent);

  // The proxy in force once `kind` is current (SetCurrentBrowser first when
  // it is not): the manual record with ManualProxy, else the browser's. The
  // address is empty when no proxy is used.
  int UseProxyFor(int kind);
  CString ProxyURLFor(int kind);
  // The proxy page's OK: manual replaces the manual record (address and
  // list emptied when `use` is 0) and hands it to the web session; not
  // manual returns to the browser's proxy. Saves everything. The result is
  // the web session's answer, 1 when nothing was handed over.
  int UpdateProxySettings(bool manual, bool use, const CString& address, const CString& list);
  // What the proxy page shows.
  struct ProxyPage {
    bool manual_proxy = false;
    bool manual_use = false;
    CString manual_url;
    CString manual_list;
    bool use_proxy = false;
    CString proxy_url;
    CString no_proxy;
  };
  ProxyPage ProxyPageData() const;

  // The preference page's settings.
  void SetHitHighlight(bool on);
  void SetColours(const CString& foreground, const CString& background);
  void SetNumResults(uint32_t n);
  void SetExpandQueries(bool on);

  // The banner values under Dispatcher\Ads; read, used by no path.
  CString BannerHost() const;
  uint32_t BannerPort() const;
  CString BannerFile() const;

  // Hands the proxy in force (the manual record with ManualProxy, else the
  // browser's) to the web session; direct access when it says to use none.
  void HandOverProxy();
  // What the web-access layer was given: the proxy address and the hosts
  // without proxy, both empty while none was handed over.
  CString WebProxyURL() const;
  CString WebNoProxyList() const;

  // A copy of the service whose node index is `index`, or null. With
  // `select` the service also becomes the tree's selected node.
  std::unique_ptr<ASearchService> FindService(uint32_t index, bool select);
  // Replaces the tree with the one stored under `value_name`; false (tree
  // unchanged) when that fails. With `tell_person`, a stored tree that
  // cannot be read is also told in a message box (the library's load).
  bool LoadTree(const char* value_name, bool tell_person = false);
  int SaveTree(const char* value_name);
  // Saves `from` under `value_name` and makes this tree what was stored, in
  // one step under the tree lock: a save of this tree (a save request to
  // the running server) then never puts the older tree back over `from`.
  // Returns Save's result; this tree is unchanged when it is 0.
  int SaveTreeFrom(AFolderTree& from, const char* value_name);
  // Runs fn over the tree under the exclusive lock.
  template <typename Fn>
  auto WithTree(Fn fn) {
    std::unique_lock<std::shared_mutex> lock(tree_mu_);
    return fn(tree_);
  }

 private:
  CLog& dispatcher_log_;
  AInternetSession& session_;
  mutable std::mutex mu_;
  uint16_t port_ = 7654;               // guarded by mu_
  std::string app_path_;               // guarded by mu_
  char formats_[3] = {'d', 'd', 'c'};  // guarded by mu_
  uint32_t targets_[3] = {0, 1, 0};    // guarded by mu_
  bool highlight_ = true;              // guarded by mu_
  CString background_ = "#ffff00";     // guarded by mu_
  CString foreground_ = "#000000";     // guarded by mu_
  bool manual_use_proxy_ = false;      // guarded by mu_
  CString manual_proxy_url_;           // guarded by mu_
  CString manual_no_proxy_;            // guarded by mu_
  bool use_proxy_ = false;             // guarded by mu_
  CString proxy_url_;                  // guarded by mu_
  CString no_proxy_;                   // guarded by mu_
  bool manual_proxy_ = false;          // guarded by mu_
  uint32_t num_results_ = 10;          // guarded by mu_
  uint32_t max_results_ = 200;         // guarded by mu_
  bool expand_queries_ = true;         // guarded by mu_
  uint32_t log_ = 0;                   // guarded by mu_
  uint32_t head_timeout_ms_ = 5000;    // guarded by mu_
  int current_browser_ = 3;            // guarded by mu_
  CString web_proxy_url_;              // guarded by mu_
  CString web_no_proxy_;               // guarded by mu_
  bool may_write_ = false;             // guarded by mu_
  // Each read on first use.
  std::unique_ptr<CNetscapeBrowser> netscape_;  // guarded by mu_
  std::unique_ptr<CIEBrowser> ie_;              // guarded by mu_
  CString banner_host_;                         // guarded by mu_
  uint32_t banner_port_ = 80;                   // guarded by mu_
  CString banner_file_;                         // guarded by mu_
  CString jump_url_;                            // guarded by mu_
  CString banner_text_;                         // guarded by mu_

  // REQUIRES: mu_ held.
  int SaveLocked(bool all);
  // Hands (address, list) to the web session, or direct access when not
  // `use`. REQUIRES: mu_ held.
  BOOL HandToSession(bool use, const CString& address, const CString& list);

  mutable std::shared_mutex tree_mu_;
  AFolderTree tree_;  // guarded by tree_mu_
};
