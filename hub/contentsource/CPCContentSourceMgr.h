// CPCContentSourceMgr: the content-source manager, one in the program. It
// answers IHook (browser windows and their controllers) and
// IContentSourceMgr (subscribers, deliveries, applications).
#pragma once

#include <memory>

#include "hub/contentsource/CPCCSMgrIContentSourceMgr.h"
#include "hub/contentsource/CPCCSMgrIHook.h"
#include "hub/contentsource/CPCClassFactory.h"

class CPCContentSourceMgr : public CPCContainer {
 public:
  static constexpr DWORD kLockTimeoutMs = 50;

  explicit CPCContentSourceMgr(IUnknown* outer);
  // The manager object goes first, then the hook object.
  ~CPCContentSourceMgr() override;

  CPCCSMgrIHook* hook() const { return hook_.get(); }
  CPCCSMgrIContentSourceMgr* manager() const { return manager_.get(); }

 protected:
  IUnknown* FindInterface(REFIID iid) override;

 private:
  // Declared in the reverse of the order they go in.
  std::unique_ptr<CPCCSMgrIHook> hook_;
  std::unique_ptr<CPCCSMgrIContentSourceMgr> manager_;
};

class CPCContentSourceMgrFactory : public CPCClassFactory {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
};
