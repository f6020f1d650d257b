// The view context (see CMyViewContext.h).
#include "agents/mapi/agent/CMyViewContext.h"

#include <new>

namespace mapi_agent {

namespace {
std::atomic<int> live_contexts{0};
}  // namespace

CMyViewContext::CMyViewContext() { ++live_contexts; }

CMyViewContext::~CMyViewContext() {
  if (sink_ != nullptr) sink_->Release();
  --live_contexts;
}

HRESULT CMyViewContext::Create(CMyViewContext** out) {
  *out = new (std::nothrow) CMyViewContext();
  return *out == nullptr ? 8 : S_OK;
}

int CMyViewContext::Live() { return live_contexts.load(); }

HRESULT CMyViewContext::SetAdviseSink(IMAPIFormAdviseSink* sink) {
  if (sink != nullptr) sink->AddRef();
  if (sink_ != nullptr) sink_->Release();
  sink_ = sink;
  return S_OK;
}

HRESULT CMyViewContext::GetPrintSetup(ULONG flags, void** setup) {
  if (setup != nullptr) *setup = nullptr;
  return E_NOTIMPL;
}

HRESULT CMyViewContext::GetSaveStream(ULONG* flags, ULONG* format, IStream** stream) {
  if (stream != nullptr) *stream = nullptr;
  return E_NOTIMPL;
}

HRESULT CMyViewContext::GetViewStatus(ULONG* status) {
  if (status == nullptr) return 87;
  *status = 0;
  return S_OK;
}

}  // namespace mapi_agent
