// The factories of page contents; see CPCContentFactory.h.
#include "hub/contentsource/CPCContentFactory.h"

#include <new>

#include "hub/contentsource/CPCContent.h"

HRESULT CPCContentFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  CPCContent* content = new (std::nothrow) CPCContent(outer, kind_);
  if (content == nullptr) return E_OUTOFMEMORY;
  const HRESULT hr = content->CPCContainer::QueryInterface(iid, object);
  if (FAILED(hr)) delete content;
  return hr;
}
