// The application of one browser kind; see CPCContentSourceApp.h.
#include "hub/contentsource/CPCContentSourceApp.h"

#include <memory>
#include <new>

#include "hub/contentsource/CPCCSAppIContentSourceAdmin.h"
#include "hub/contentsource/class_ids.h"

CPCContentSourceApp::CPCContentSourceApp(IUnknown* outer, LONG browser_kind) : CPCContainer(outer) {
  LockModule();
  InitForBrowser(browser_kind);
}

CPCContentSourceApp::~CPCContentSourceApp() {
  // The inner objects go before the module's lock.
  app_.reset();
  admin_.reset();
  UnlockModule();
}

bool CPCContentSourceApp::InitForBrowser(LONG browser_kind) {
  if (app_ != nullptr || admin_ != nullptr) return app_ != nullptr && admin_ != nullptr;
  switch (browser_kind) {
    case 1:
    case 2:
    case 3:
      app_ = std::make_unique<CPCCSAppNavIContentSourceApp>(outer_);
      admin_ = std::make_unique<CPCCSAppNavIContentSourceAdmin>(outer_);
      break;
    case 4:
      app_ = std::make_unique<CPCCSAppIeIContentSourceApp>(outer_);
      admin_ = std::make_unique<CPCCSAppIE3IContentSourceAdmin>(outer_);
      break;
    case 5:
      app_ = std::make_unique<CPCCSAppIeIContentSourceApp>(outer_);
      admin_ = std::make_unique<CPCCSAppIE4IContentSourceAdmin>(outer_);
      break;
    case 6:
      app_ = std::make_unique<CPCCSAppTestIContentSourceApp>(outer_);
      admin_ = std::make_unique<CPCCSAppTestIContentSourceAdmin>(outer_);
      break;
    default:
      break;
  }
  return app_ != nullptr && admin_ != nullptr;
}

IUnknown* CPCContentSourceApp::FindInterface(REFIID iid) {
  if (iid == IID_IContentSourceApp) return app_.get();
  if (iid == IID_IContentSourceAdmin) return admin_.get();
  return nullptr;
}

HRESULT CPCContentSourceAppFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* app = new (std::nothrow) CPCContentSourceApp(outer, kind_);
  if (app == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = app->CPCContainer::QueryInterface(iid, object);
  if (FAILED(hr)) delete app;
  return hr;
}
