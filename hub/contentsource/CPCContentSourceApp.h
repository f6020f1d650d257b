// CPCContentSourceApp: the application of one browser kind, answering
// IContentSourceApp and IContentSourceAdmin. Browser kinds 1-3 share the
// Navigator objects; 4 and 5 are Internet Explorer 3 and 4; 6 the test
// browser; other kinds make no inner objects.
#pragma once

#include <memory>

#include "hub/contentsource/CPCClassFactory.h"
#include "hub/contentsource/interfaces.h"

class CPCCSAppIContentSourceAdmin;

class CPCCSAppIContentSourceApp : public IContentSourceApp {
 public:
  using IContentSourceApp::IContentSourceApp;
  HRESULT Reserved4(LONG, LONG) override { return E_NOTIMPL; }
  HRESULT Reserved5(BSTR text, LONG) override {
    SysFreeString(text);
    return E_NOTIMPL;
  }
};

class CPCCSAppIeIContentSourceApp : public CPCCSAppIContentSourceApp {
 public:
  using CPCCSAppIContentSourceApp::CPCCSAppIContentSourceApp;
};

class CPCCSAppNavIContentSourceApp : public CPCCSAppIContentSourceApp {
 public:
  using CPCCSAppIContentSourceApp::CPCCSAppIContentSourceApp;
};

class CPCCSAppTestIContentSourceApp : public CPCCSAppIContentSourceApp {
 public:
  using CPCCSAppIContentSourceApp::CPCCSAppIContentSourceApp;
  HRESULT Reserved4(LONG, LONG) override { return S_OK; }
};

class CPCContentSourceApp : public CPCContainer {
 public:
  // Raises the module lock count; InitForBrowser(browser_kind) makes the
  // inner objects.
  CPCContentSourceApp(IUnknown* outer, LONG browser_kind);
  ~CPCContentSourceApp() override;

  // True when both inner objects exist.
  virtual bool InitForBrowser(LONG browser_kind);
  CPCCSAppIContentSourceAdmin* admin() const { return admin_.get(); }

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  std::unique_ptr<IContentSourceApp> app_;
  std::unique_ptr<CPCCSAppIContentSourceAdmin> admin_;
};

class CPCContentSourceAppFactory : public CPCClassFactory {
 public:
  explicit CPCContentSourceAppFactory(LONG browser_kind) : kind_(browser_kind) {}
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;

 private:
  const LONG kind_;
};

class CPCContentSourceAppNavFactory : public CPCContentSourceAppFactory {
 public:
  CPCContentSourceAppNavFactory() : CPCContentSourceAppFactory(3) {}
};
class CPCContentSourceAppIEFactory : public CPCContentSourceAppFactory {
 public:
  using CPCContentSourceAppFactory::CPCContentSourceAppFactory;
};
class CPCContentSourceAppIE3Factory : public CPCContentSourceAppIEFactory {
 public:
  CPCContentSourceAppIE3Factory() : CPCContentSourceAppIEFactory(4) {}
};
class CPCContentSourceAppIE4Factory : public CPCContentSourceAppIEFactory {
 public:
  CPCContentSourceAppIE4Factory() : CPCContentSourceAppIEFactory(5) {}
};
class CPCContentSourceAppTestFactory : public CPCContentSourceAppFactory {
 public:
  CPCContentSourceAppTestFactory() : CPCContentSourceAppFactory(6) {}
};
