// The class factory; see CClassFactory.h.
#include "startup/shellext/CClassFactory.h"

#include <new>

#include "startup/shellext/CShellExtension.h"
#include "startup/shellext/live_objects.h"

CClassFactory::CClassFactory() { ++g_live_factories; }
CClassFactory::~CClassFactory() { --g_live_factories; }

HRESULT CClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CClassFactory::AddRef() { return ++refs_; }

ULONG CClassFactory::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  CShellExtension* extension = new (std::nothrow) CShellExtension;
  if (extension == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = extension->QueryInterface(iid, object);
  extension->Release();
  return hr;
}

HRESULT CClassFactory::LockServer(BOOL) { return E_NOTIMPL; }
