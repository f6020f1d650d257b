// CClassFactory: makes CShellExtension objects; no aggregation.
#pragma once

#include <atomic>

#include "platform/com/com.h"

class CClassFactory final : public IClassFactory {
 public:
  CClassFactory();

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
  HRESULT LockServer(BOOL lock) override;

 private:
  ~CClassFactory();
  std::atomic<ULONG> refs_{1};
};
