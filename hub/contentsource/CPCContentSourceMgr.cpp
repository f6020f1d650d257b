// The program's content-source manager; see CPCContentSourceMgr.h.
#include "hub/contentsource/CPCContentSourceMgr.h"

#include <new>

CPCContentSourceMgr::CPCContentSourceMgr(IUnknown* outer)
    : CPCContainer(outer),
      hook_(new CPCCSMgrIHook(outer_, kLockTimeoutMs)),
      manager_(new CPCCSMgrIContentSourceMgr(outer_)) {}

CPCContentSourceMgr::~CPCContentSourceMgr() = default;

IUnknown* CPCContentSourceMgr::FindInterface(REFIID iid) {
  if (iid == IID_IHook) return hook_.get();
  if (iid == IID_IContentSourceMgr) return manager_.get();
  return nullptr;
}

HRESULT CPCContentSourceMgrFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* mgr = new (std::nothrow) CPCContentSourceMgr(outer);
  if (mgr == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = mgr->CPCContainer::QueryInterface(iid, object);
  if (FAILED(hr)) delete mgr;
  return hr;
}
