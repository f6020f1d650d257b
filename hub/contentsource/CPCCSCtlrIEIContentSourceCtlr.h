// Internet Explorer controllers (IE3 and IE4 differ only in the driver
// kind). The page comes from the browser's automation object when one was
// handed over, else from the DDE side for this controller's own window;
// URLs open over DDE, and in a new window through automation.
#pragma once

#include <optional>

#include "hub/contentsource/CPCCSCtlrIContentSourceCtlr.h"
#include "hub/dde/CPCSpyglassDriver.h"
#include "platform/com/automation.h"

class CPCCSCtlrIEIContentSourceCtlr : public CPCCSCtlrIContentSourceCtlr {
 public:
  CPCCSCtlrIEIContentSourceCtlr(IUnknown* outer, LONG driver_kind);
  // Shuts the driver down and releases the browser object.
  ~CPCCSCtlrIEIContentSourceCtlr() override;

  HRESULT Reserved5(LONG) override { return E_NOTIMPL; }
  // Modes: 0 and 1 the browser's last active window, 2 a new window, 3 a
  // new window left invisible. S_OK only when a browser window was asked to
  // show the URL.
  HRESULT OpenURL(BSTR url, LONG mode) override;
  HRESULT Reserved7(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT SetWindow(HWND window) override;
  HRESULT Detach() override;
  // Keeps the object's IWebBrowserApp; E_FAIL for another iid or none.
  HRESULT AttachBrowserObject(IUnknown* object, REFIID iid) override;
  void FillContent(IContent* content) override;

  IWebBrowserApp* browser_object() const { return browser_; }
  HWND window() const { return window_; }

 private:
  // A window title "page title - ..." belongs to that page.
  static bool TitleMatches(const char* window_title, const char* page_title);

  CPCSpyglassDriver driver_;
  HWND window_ = 0;
  IWebBrowserApp* browser_ = nullptr;
  std::optional<uint32_t> browser_window_id_;
};

class CPCCSCtlrIE3IContentSourceCtlr : public CPCCSCtlrIEIContentSourceCtlr {
 public:
  explicit CPCCSCtlrIE3IContentSourceCtlr(IUnknown* outer)
      : CPCCSCtlrIEIContentSourceCtlr(outer, 4) {}
};

class CPCCSCtlrIE4IContentSourceCtlr : public CPCCSCtlrIEIContentSourceCtlr {
 public:
  explicit CPCCSCtlrIE4IContentSourceCtlr(IUnknown* outer)
      : CPCCSCtlrIEIContentSourceCtlr(outer, 5) {}
};
