// The container of one window's controller; see CPCContentSourceCtlr.h.
#include "hub/contentsource/CPCContentSourceCtlr.h"

#include <memory>
#include <new>

#include "hub/contentsource/CPCCSCtlrIEIContentSourceCtlr.h"
#include "hub/contentsource/CPCCSCtlrNavIContentSourceCtlr.h"
#include "hub/contentsource/class_ids.h"

CPCContentSourceCtlr::CPCContentSourceCtlr(IUnknown* outer, LONG browser_kind)
    : CPCContainer(outer) {
  LockModule();
  switch (browser_kind) {
    case 2:
      controller_ = std::make_unique<CPCCSCtlrNav3IContentSourceCtlr>(outer_);
      break;
    case 3:
      controller_ = std::make_unique<CPCCSCtlrNav4IContentSourceCtlr>(outer_);
      break;
    case 4:
      controller_ = std::make_unique<CPCCSCtlrIE3IContentSourceCtlr>(outer_);
      break;
    case 5:
      controller_ = std::make_unique<CPCCSCtlrIE4IContentSourceCtlr>(outer_);
      break;
    case 6:
      controller_ = std::make_unique<CPCCSCtlrTestIContentSourceCtlr>(outer_);
      break;
    default:
      break;
  }
}

CPCContentSourceCtlr::~CPCContentSourceCtlr() {
  // The controller goes before the module's lock.
  controller_.reset();
  UnlockModule();
}

IUnknown* CPCContentSourceCtlr::FindInterface(REFIID iid) {
  return iid == IID_IContentSourceCtlr ? controller_.get() : nullptr;
}

HRESULT CPCContentSourceCtlrFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* ctlr = new (std::nothrow) CPCContentSourceCtlr(outer, kind_);
  if (ctlr == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = ctlr->CPCContainer::QueryInterface(iid, object);
  if (FAILED(hr)) delete ctlr;
  return hr;
}
