// The reference counting and QueryInterface that the form host's objects
// share: the count starts at 1 and the object is deleted when it reaches
// 0; QueryInterface answers IUnknown and the object's own interface (kIid)
// with a new reference, anything else with E_NOINTERFACE and a null
// pointer, and a null out pointer with 87.
#pragma once

#include <atomic>

#include "agents/mapi/mapi_form_interfaces.h"

namespace mapi_agent {

template <typename Interface, const IID& kIid>
class ComObject : public Interface {
 public:
  HRESULT QueryInterface(const IID* iid, void** out) override {
    if (out == nullptr) return 87;
    *out = nullptr;
    if (iid != &IID_IUnknown && iid != &kIid) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<Interface*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace mapi_agent
