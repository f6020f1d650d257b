// The library's exports; see Shellmate.h.
#include "startup/shellext/Shellmate.h"

#include <new>

#include "startup/shellext/CClassFactory.h"
#include "startup/shellext/live_objects.h"

HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(clsid == kShellmateClsid)) return MakeHresult(0x80040111);  // CLASS_E_CLASSNOTAVAILABLE
  CClassFactory* factory = new (std::nothrow) CClassFactory;
  if (factory == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() { return g_live_factories > 0 || g_live_extensions > 0 ? S_FALSE : S_OK; }
