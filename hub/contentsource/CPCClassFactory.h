// The common base of the framework's factories: IUnknown and IClassFactory
// with a plain count (every user takes a fresh factory from GetClassObject
// and uses it on one thread), and LockServer over the module lock count.
#pragma once

#include "platform/com/com.h"

class CPCClassFactory : public IClassFactory {
 public:
  CPCClassFactory() = default;
  CPCClassFactory(const CPCClassFactory&) = delete;
  CPCClassFactory& operator=(const CPCClassFactory&) = delete;
  virtual ~CPCClassFactory() = default;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  // Deletes the factory when the count reaches 0.
  ULONG Release() override;
  HRESULT LockServer(BOOL lock) override;

 private:
  LONG count_ = 0;
};
