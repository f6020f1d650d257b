// Navigator controllers (Navigator 3 and 4 differ in how a window title
// names its page). The page and URL opening go over DDE, for the id under
// which Navigator knows this controller's window, found once.
#pragma once

#include <optional>

#include "hub/contentsource/CPCCSCtlrIContentSourceCtlr.h"
#include "hub/dde/CPCSpyglassDriver.h"

class CPCCSCtlrNavIContentSourceCtlr : public CPCCSCtlrIContentSourceCtlr {
 public:
  explicit CPCCSCtlrNavIContentSourceCtlr(IUnknown* outer);
  ~CPCCSCtlrNavIContentSourceCtlr() override;

  HRESULT Reserved5(LONG) override { return E_NOTIMPL; }
  // Modes: 0 this window (the last active one when its id is unknown), 1
  // the last active window, 2 a new window.
  HRESULT OpenURL(BSTR url, LONG mode) override;
  HRESULT SetWindow(HWND window) override;
  HRESULT Detach() override;
  void FillContent(IContent* content) override;
  virtual bool TitleMatches(const char* window_title, const char* page_title) = 0;

  // S_OK with the id kept once found; may throw CPCException.
  HRESULT FindBrowserWindowId();

 private:
  CPCSpyglassDriver driver_;
  HWND window_ = 0;
  std::optional<uint32_t> browser_window_id_;
};

class CPCCSCtlrNav3IContentSourceCtlr : public CPCCSCtlrNavIContentSourceCtlr {
 public:
  using CPCCSCtlrNavIContentSourceCtlr::CPCCSCtlrNavIContentSourceCtlr;
  bool TitleMatches(const char* window_title, const char* page_title) override;
};

class CPCCSCtlrNav4IContentSourceCtlr : public CPCCSCtlrNavIContentSourceCtlr {
 public:
  using CPCCSCtlrNavIContentSourceCtlr::CPCCSCtlrNavIContentSourceCtlr;
  bool TitleMatches(const char* window_title, const char* page_title) override;
};
