// CPCCSMgrContentSourceMgr1: a client holder of the manager's
// IContentSourceMgr, the companion of CPCCSMgrHook1. Each operation keeps
// the HRESULT it got and answers whether it was not negative; without the
// interface every operation fails with E_FAIL.
#pragma once

#include "hub/contentsource/interfaces.h"

class CPCCSMgrContentSourceMgr1 {
 public:
  // Takes a reference of `manager` and queries its IContentSourceMgr; when
  // that fails nothing is kept.
  explicit CPCCSMgrContentSourceMgr1(IUnknown* manager);
  CPCCSMgrContentSourceMgr1(const CPCCSMgrContentSourceMgr1&) = delete;
  CPCCSMgrContentSourceMgr1& operator=(const CPCCSMgrContentSourceMgr1&) = delete;
  ~CPCCSMgrContentSourceMgr1();

  bool Subscribe(LONG kind, ContentSubscriber* subscriber);
  bool Unsubscribe(LONG kind, ContentSubscriber* subscriber);
  // *app gets the application with one reference for the caller.
  bool GetContentSourceApp(LONG browser_kind, IUnknown** app);
  HRESULT LastResult() const { return last_; }
  bool ok() const { return mgr_ != nullptr; }

 private:
  bool Keep(HRESULT hr) {
    last_ = hr;
    return SUCCEEDED(hr);
  }

  IUnknown* manager_ = nullptr;
  IContentSourceMgr* mgr_ = nullptr;
  HRESULT last_ = S_OK;
};
