// CPCPlugIn: the base of the bar's command objects. A command runs for a
// browser window (Go) and may subscribe at the content-source manager to
// content kinds (Attach, reached through AttachToManager), after which the
// manager hands it every page of those kinds (OnContent).
//
// The base also finds the window's current page through its controller and
// builds and opens the URLs of searches (BuildSearchURL), in the browser
// window through its controller or, without one, through the shell opener.
#pragma once

#include <cstdint>
#include <functional>

#include "hub/contentsource/ContentSubscriber.h"
#include "hub/contentsource/interfaces.h"
#include "platform/mfc/CString.h"

class CPCPlugIn : public ContentSubscriber {
 public:
  CPCPlugIn() = default;
  CPCPlugIn(const CPCPlugIn&) = delete;
  CPCPlugIn& operator=(const CPCPlugIn&) = delete;
  // Detaches from the manager when attached.
  virtual ~CPCPlugIn();

  // Runs the command for `window`; the base keeps the window. True.
  virtual bool Go(HWND window);
  // Takes over the one reference of `content`; the base releases it and
  // gives what Release gave.
  ULONG OnContent(LONG kind, IContent* content) override;
  // Subscribe and unsubscribe at `manager`; the base does nothing.
  virtual void Attach(IContentSourceMgr* manager);
  virtual void Detach(IContentSourceMgr* manager);

  // Attach (Detach) with the application's manager, once.
  void AttachToManager();
  void DetachFromManager();

  // The bar's search context, before a command that searches. True.
  bool SetSearchSettings(int32_t server_port, int32_t search_space_id, const CString& language);

  // The stored window's controller, with a new reference; null when no
  // window is stored or it has none.
  IContentSourceCtlr* GetController();
  // The controller's current page, with a new reference, or null.
  IContent* GetCurrentContent();
  // The current page's local file (may be empty even on success).
  bool GetPageFile(CString& path);
  // The current page's content kind; false without a page or a kind.
  bool GetPageKind(LONG* kind);
  // The current page's URL; a result link of the local server gives the
  // document URL it carries. False without a page.
  bool GetPageURL(CString& url);

  // OpenSearchURL of a simple query.
  bool OpenQuery(const CString& text, bool search, bool refine);
  // Builds the URL of a search (texts already URL-encoded) and opens it.
  // False when the URL is refused (too long, no web engine, not a URL
  // this program opens) or could not be opened.
  bool OpenSearchURL(bool advanced, const CString& query, const CString& boolean_expression,
                     const CString& from_date, const CString& to_date, bool search, bool refine,
                     bool offline);
  // A local server URL as the browser can reach it while offline: the URL
  // itself, a file URL of the server's answer, or empty (search dropped).
  CString OfflineURL(const CString& url);

  bool attached() const { return attached_ != 0; }
  HWND window() const { return window_; }
  int32_t server_port() const { return server_port_; }
  int32_t search_space_id() const { return search_space_id_; }
  const CString& language() const { return language_; }

  // What the offline handling needs of the application shell. Either may
  // be empty: no answer file is fetched, no notice shown.
  struct OfflineHooks {
    // Fetches the local server's answer for `url` into `file`.
    std::function<bool(const CString& url, const CString& file)> run_query_file;
    // Shows the offline notice modally: 1 when left through Help;
    // *dont_show set when "Don't show this dialog again" was ticked.
    std::function<int(bool* dont_show)> show_notice;
  };
  static void SetOfflineHooks(OfflineHooks hooks);
  // Forgets the offline-file switch and turns the notice back on, as a new
  // process would.
  static void ResetOfflineState();

 protected:
  BYTE attached_ = 0;
  HWND window_ = 0;
  // -1: searches go to the web search engine.
  int32_t server_port_ = -1;
  // -1: no search space chosen.
  int32_t search_space_id_ = -1;
  CString language_;

 private:
  // The application's IContentSourceMgr with one reference, or null.
  static IContentSourceMgr* Manager();
  // Opens `url` in the stored window's browser, or through the shell.
  bool OpenURL(const CString& url);
};
