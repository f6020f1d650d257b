// The forwarding session (see CMySessionWrapper.h).
#include "agents/mapi/agent/CMySessionWrapper.h"

#include <new>

namespace mapi_agent {

namespace {
std::atomic<int> live_wrappers{0};
}  // namespace

CMySessionWrapper::CMySessionWrapper(IMAPISession* session) : session_(session) { ++live_wrappers; }

CMySessionWrapper::~CMySessionWrapper() {
  session_->Release();
  --live_wrappers;
}

HRESULT CMySessionWrapper::Create(IUnknown* object, CMySessionWrapper** out) {
  *out = nullptr;
  if (object == nullptr) return E_INVALIDARG;
  void* session = nullptr;
  const HRESULT hr = object->QueryInterface(&IID_IMAPISession, &session);
  if (FAILED(hr)) return hr;
  *out = new (std::nothrow) CMySessionWrapper(static_cast<IMAPISession*>(session));
  if (*out == nullptr) {
    static_cast<IMAPISession*>(session)->Release();
    return 8;
  }
  return S_OK;
}

int CMySessionWrapper::Live() { return live_wrappers.load(); }

HRESULT CMySessionWrapper::GetMsgStoresTable(ULONG flags, IMAPITable** table) {
  return session_->GetMsgStoresTable(flags, table);
}

HRESULT CMySessionWrapper::OpenMsgStore(ULONG ui_param, ULONG cb, const BYTE* entry_id,
                                        const IID* iid, ULONG flags, IMsgStore** out) {
  return session_->OpenMsgStore(ui_param, cb, entry_id, iid, flags, out);
}

HRESULT CMySessionWrapper::OpenEntry(ULONG cb, const BYTE* entry_id, const IID* iid, ULONG flags,
                                     ULONG* obj_type, IUnknown** out) {
  return session_->OpenEntry(cb, entry_id, iid, flags, obj_type, out);
}

HRESULT CMySessionWrapper::CompareEntryIDs(ULONG cb1, const BYTE* id1, ULONG cb2, const BYTE* id2,
                                           ULONG flags, ULONG* result) {
  return session_->CompareEntryIDs(cb1, id1, cb2, id2, flags, result);
}

HRESULT CMySessionWrapper::GetLastError(HRESULT hr, ULONG flags, MAPIERROR** error) {
  return session_->GetLastError(hr, flags, error);
}

HRESULT CMySessionWrapper::Logoff(ULONG ui_param, ULONG flags, ULONG reserved) {
  return session_->Logoff(ui_param, flags, reserved);
}

HRESULT CMySessionWrapper::GetStatusTable(ULONG flags, IMAPITable** table) {
  return session_->GetStatusTable(flags, table);
}

}  // namespace mapi_agent
