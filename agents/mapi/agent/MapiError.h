// The MAPI agent's own failure: a MAPI call that failed for a reason other
// than memory, carrying that call's HRESULT. Running out of memory stays
// std::bad_alloc, so the agent's entry points keep answering it as such;
// each entry point that can meet a MapiError answers it as a failed read of
// that object, never letting it cross into the caller.
#pragma once

#include <new>
#include <stdexcept>
#include <string>

#include "agents/mapi/mapi_interfaces.h"

namespace mapi_agent {

class MapiError : public std::runtime_error {
 public:
  MapiError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

// Nothing when `hr` succeeded; std::bad_alloc when it says memory ran out
// (either way COM and storage say it); else MapiError carrying it, its
// message `what`.
inline void ThrowIfFailed(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  if (hr == E_OUTOFMEMORY || hr == STG_E_INSUFFICIENTMEMORY) throw std::bad_alloc();
  throw MapiError(hr, what);
}

}  // namespace mapi_agent
