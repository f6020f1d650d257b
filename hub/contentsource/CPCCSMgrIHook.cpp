// The manager's controllers, one a browser window; see CPCCSMgrIHook.h.
#include "hub/contentsource/CPCCSMgrIHook.h"

#include "hub/contentsource/class_ids.h"
#include "toolbar/hook/browser_identify.h"

namespace {

IClassFactory* FetchFactory(const CLSID* clsid) {
  if (clsid == nullptr) return nullptr;
  void* factory = nullptr;
  if (FAILED(GetClassObject(*clsid, 7, nullptr, IID_IClassFactory, &factory))) return nullptr;
  return static_cast<IClassFactory*>(factory);
}

bool Take(HANDLE lock, DWORD timeout_ms) {
  return WaitForSingleObject(lock, timeout_ms) == WAIT_OBJECT_0;
}

void Give(HANDLE lock) { ReleaseSemaphore(lock, 1, nullptr); }

// Detaches a controller that the map let go of and drops the map's reference.
void DetachAndRelease(IUnknown* controller) {
  void* ctlr = nullptr;
  if (SUCCEEDED(controller->QueryInterface(IID_IContentSourceCtlr, &ctlr))) {
    static_cast<IContentSourceCtlr*>(ctlr)->Detach();
    static_cast<IContentSourceCtlr*>(ctlr)->Release();
  }
  controller->Release();
}

}  // namespace

CPCCSMgrIHook::CPCCSMgrIHook(IUnknown* outer, DWORD lock_timeout_ms)
    : IHook(outer),
      creation_lock_(CreateSemaphore(nullptr, 1, 1, nullptr)),
      removal_lock_(CreateSemaphore(nullptr, 1, 1, nullptr)),
      lock_timeout_ms_(lock_timeout_ms) {
  const CLSID* classes[kBrowserKinds] = {
      nullptr,
      nullptr,
      &CLSID_CPCContentSourceCtlrNav3,
      &CLSID_CPCContentSourceCtlrNav4,
      &CLSID_CPCContentSourceCtlrIE3,
      &CLSID_CPCContentSourceCtlrIE4,
      &CLSID_CPCContentSourceCtlrTest,
  };
  for (LONG k = 0; k < kBrowserKinds; ++k) factories_[k] = FetchFactory(classes[k]);
}

CPCCSMgrIHook::~CPCCSMgrIHook() {
  for (IClassFactory* f : factories_) {
    if (f != nullptr) f->Release();
  }
  // The controller map releases every controller as a member.
}

HRESULT CPCCSMgrIHook::ResolveContentSourceCtlr(HWND window, IContentSourceCtlr** controller) {
  if (controller == nullptr) return E_POINTER;
  if (!Take(creation_lock_.get(), lock_timeout_ms_)) return E_PENDING;
  if (!Take(removal_lock_.get(), lock_timeout_ms_)) {
    Give(creation_lock_.get());
    return E_PENDING;
  }
  *controller = nullptr;
  HRESULT hr = E_FAIL;
  IUnknown* found = nullptr;
  if (controllers_.Lookup(window, found) && found != nullptr) {
    void* ctlr = nullptr;
    hr = found->QueryInterface(IID_IContentSourceCtlr, &ctlr);
    *controller = static_cast<IContentSourceCtlr*>(ctlr);
  }
  Give(removal_lock_.get());
  Give(creation_lock_.get());
  return hr;
}

HRESULT CPCCSMgrIHook::GetContentSourceMgr(DWORD, IUnknown** manager) {
  if (manager == nullptr) return E_POINTER;
  *manager = manager_;
  return manager_ == nullptr ? E_FAIL : S_OK;
}

HRESULT CPCCSMgrIHook::CreateContentSourceCtlr(HWND window, LONG browser_kind) {
  if (!Take(creation_lock_.get(), lock_timeout_ms_)) return E_PENDING;
  struct Unlock {
    HANDLE lock;
    ~Unlock() { Give(lock); }
  } unlock{creation_lock_.get()};

  if (browser_kind == 0) {
    int kind = 0;
    int depth = 0;
    if (!tivhook::IsBrowserEventWindow(window, &depth, 0)) return E_FAIL;
    tivhook::IdentifyBrowserWindow(window, &kind, &depth);
    browser_kind = kind;
  }
  if (browser_kind == 1) return E_NOTIMPL;
  // The test kind is never made here: its controller comes from tests only.
  if (browser_kind < 2 || browser_kind > 5) return E_FAIL;
  IClassFactory* factory = factories_[browser_kind];
  if (factory == nullptr) return E_FAIL;
  void* made = nullptr;
  HRESULT hr = factory->CreateInstance(nullptr, IID_IUnknown, &made);
  if (FAILED(hr)) return hr;
  if (made == nullptr) return E_FAIL;
  auto* controller = static_cast<IUnknown*>(made);

  void* ctlr = nullptr;
  if (SUCCEEDED(controller->QueryInterface(IID_IContentSourceCtlr, &ctlr))) {
    static_cast<IContentSourceCtlr*>(ctlr)->SetWindow(window);
    static_cast<IContentSourceCtlr*>(ctlr)->Release();
  }

  // A window keeps one controller: an earlier one is let go of with its
  // conversation before the new one takes its place.
  IUnknown* earlier = nullptr;
  if (controllers_.Lookup(window, earlier) && earlier != nullptr) {
    controllers_.RemoveKey(window);
    DetachAndRelease(earlier);
  }
  controllers_.SetAt(window, controller);
  controller->AddRef();

  void* mgr = nullptr;
  IUnknown* app = nullptr;
  hr = QueryInterface(IID_IContentSourceMgr, &mgr);
  if (SUCCEEDED(hr)) {
    hr = static_cast<IContentSourceMgr*>(mgr)->GetContentSourceApp(browser_kind, &app);
  }
  controller->Release();
  if (app != nullptr) app->Release();
  if (mgr != nullptr) static_cast<IContentSourceMgr*>(mgr)->Release();
  return SUCCEEDED(hr) ? S_OK : hr;
}

HRESULT CPCCSMgrIHook::DestroyContentSourceCtlr(HWND window) {
  if (!Take(removal_lock_.get(), lock_timeout_ms_)) return E_PENDING;
  IUnknown* found = nullptr;
  if (!controllers_.Lookup(window, found) || found == nullptr) {
    Give(removal_lock_.get());
    return E_FAIL;
  }
  controllers_.RemoveKey(window);
  Give(removal_lock_.get());
  DetachAndRelease(found);
  return S_OK;
}
