// CPCPlugIn: the base of the bar's command objects. A command runs for a
// browser window (Go) and may subscribe at the content-source manager to
// content kinds (Attach, reached through AttachToManager), after which the
// manager hands it every page of those kinds (OnContent).
#pragma once

#include "hub/contentsource/interfaces.h"
#include "platform/mfc/CString.h"

class CPCPlugIn {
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
  virtual ULONG OnContent(LONG kind, IContent* content);
  // Subscribe and unsubscribe at `manager`; the base does nothing.
  virtual void Attach(IContentSourceMgr* manager);
  virtual void Detach(IContentSourceMgr* manager);

  // Attach (Detach) with the application's manager, once.
  void AttachToManager();
  void DetachFromManager();

  bool attached() const { return attached_ != 0; }
  HWND window() const { return window_; }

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
};
