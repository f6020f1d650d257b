// A browser window's current page for tests of the bar commands: a hook
// object that a test command host hands out, resolving one window to a
// controller whose page has the URL, local file and kind a test sets, and
// that records every URL it is asked to open.
#pragma once

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "hub/commands/testing/test_command_host.h"
#include "hub/contentsource/interfaces.h"

namespace hub::testing {

struct OpenedURL {
  std::string url;
  LONG mode;
  bool operator==(const OpenedURL&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const OpenedURL& o) {
    return out << o.url << " (mode " << o.mode << ")";
  }
};

// What the window's page answers; `has_page` false: the controller has none.
struct FakePage {
  bool has_page = true;
  std::string url;
  std::string file;
  bool file_fails = false;
  LONG kind = 1;
};

class FakePageContent : public IContent {
 public:
  explicit FakePageContent(const FakePage& page) : page_(page) {}
  HRESULT GetContentURL(BSTR* url) override { return Text(page_.url, url); }
  HRESULT GetContentType(LONG* kind) override {
    *kind = page_.kind;
    return S_OK;
  }
  HRESULT GetContentStream(void**) override { return E_NOTIMPL; }
  HRESULT GetContentsFile(BSTR* path) override {
    if (page_.file_fails) return E_FAIL;
    return Text(page_.file, path);
  }
  HRESULT GetContentSourceApp(IUnknown**) override { return E_NOTIMPL; }
  HRESULT SetContent(BSTR*, LONG, BYTE) override { return E_NOTIMPL; }
  HRESULT SetContentURL(BSTR) override { return E_NOTIMPL; }

 private:
  static HRESULT Text(const std::string& text, BSTR* out) {
    *out = SysAllocString(text.c_str());
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  const FakePage page_;
};

class FakePageController : public IContentSourceCtlr {
 public:
  HRESULT GetContent(IContent** content) override {
    *content = nullptr;
    if (!page.has_page) return E_FAIL;
    *content = new FakePageContent(page);
    (*content)->AddRef();
    return S_OK;
  }
  HRESULT OpenURL(BSTR url, LONG mode) override {
    opened.push_back({url != nullptr ? std::string(url, SysStringLen(url)) : "", mode});
    return S_OK;
  }
  HRESULT Reserved5(LONG) override { return E_NOTIMPL; }
  HRESULT Reserved7(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT SetWindow(HWND) override { return E_NOTIMPL; }
  HRESULT Detach() override { return E_NOTIMPL; }
  HRESULT AttachBrowserObject(IUnknown*, REFIID) override { return E_NOTIMPL; }
  HRESULT Reserved11(LONG, void**) override { return E_NOTIMPL; }
  HRESULT Reserved12(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved13(LONG, void**) override { return E_NOTIMPL; }
  HRESULT Reserved14(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved15(LONG, void**) override { return E_NOTIMPL; }

  FakePage page;
  std::vector<OpenedURL> opened;
};

// Resolves `window` to the controller; every other window has none.
class FakePageHook : public IHook {
 public:
  explicit FakePageHook(HWND window) : window_(window) {
    AddRef();
    controller_ = new FakePageController;
    controller_->AddRef();
  }
  ~FakePageHook() override { controller_->Release(); }

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IHook) {
      AddRef();
      *object = static_cast<IHook*>(this);
      return S_OK;
    }
    return IUnknownZenta::QueryInterface(iid, object);
  }
  HRESULT ResolveContentSourceCtlr(HWND window, IContentSourceCtlr** controller) override {
    *controller = nullptr;
    if (window != window_) return E_FAIL;
    controller_->AddRef();
    *controller = controller_;
    return S_OK;
  }
  HRESULT GetContentSourceMgr(DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT CreateContentSourceCtlr(HWND, LONG) override { return E_NOTIMPL; }
  HRESULT DestroyContentSourceCtlr(HWND) override { return E_NOTIMPL; }

  FakePageController& controller() { return *controller_; }

 private:
  const HWND window_;
  FakePageController* controller_;
};

// Hands a FakePageHook for `window` to `host` for its life.
class FakeBrowserPage {
 public:
  FakeBrowserPage(TestCommandHost& host, HWND window)
      : host_(host), hook_(new FakePageHook(window)) {
    host_.hook = hook_;
  }
  ~FakeBrowserPage() {
    host_.hook = nullptr;
    hook_->Release();
  }
  FakeBrowserPage(const FakeBrowserPage&) = delete;
  FakeBrowserPage& operator=(const FakeBrowserPage&) = delete;

  FakePage& page() { return hook_->controller().page; }
  std::vector<OpenedURL> TakeOpened() { return std::exchange(hook_->controller().opened, {}); }

 private:
  TestCommandHost& host_;
  FakePageHook* hook_;
};

}  // namespace hub::testing
