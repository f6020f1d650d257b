// The common base of the framework's factories; see CPCClassFactory.h.
#include "hub/contentsource/CPCClassFactory.h"

#include "hub/contentsource/class_ids.h"

HRESULT CPCClassFactory::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown) && !(iid == IID_IClassFactory)) return E_NOINTERFACE;
  *object = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG CPCClassFactory::AddRef() { return static_cast<ULONG>(++count_); }

ULONG CPCClassFactory::Release() {
  if (--count_ != 0) return static_cast<ULONG>(count_);
  delete this;
  return 0;
}

HRESULT CPCClassFactory::LockServer(BOOL lock) {
  if (lock) {
    LockModule();
  } else {
    UnlockModule();
  }
  return S_OK;
}
