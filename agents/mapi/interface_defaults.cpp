// What the layer's interfaces do where an object does not say otherwise:
// QueryInterface answers each interface the object implements, and the
// writing calls of read-only objects refuse.
#include "agents/mapi/mapi_form_interfaces.h"
#include "agents/mapi/mapi_interfaces.h"

namespace {

template <typename T>
void* As(IUnknown* self) {
  return static_cast<void*>(dynamic_cast<T*>(self));
}

struct Answer {
  const IID* iid;
  void* (*as)(IUnknown*);
};

const Answer kAnswers[] = {
    {&IID_IUnknown, As<IUnknown>},
    {&IID_IStream, As<IStream>},
    {&IID_ILockBytes, As<ILockBytes>},
    {&IID_IMAPITable, As<IMAPITable>},
    {&IID_IMAPIProp, As<IMAPIProp>},
    {&IID_IMAPIFolder, As<IMAPIFolder>},
    {&IID_IMsgStore, As<IMsgStore>},
    {&IID_IMessage, As<IMessage>},
    {&IID_IMAPISession, As<IMAPISession>},
    {&IID_IMAPIStatus, As<IMAPIStatus>},
    {&IID_IMAPIMessageSite, As<IMAPIMessageSite>},
    {&IID_IMAPIViewContext, As<IMAPIViewContext>},
    {&IID_IMAPIViewAdviseSink, As<IMAPIViewAdviseSink>},
    {&IID_IMAPIFormAdviseSink, As<IMAPIFormAdviseSink>},
    {&IID_IMAPIForm, As<IMAPIForm>},
    {&IID_IMAPIFormMgr, As<IMAPIFormMgr>},
    {&IID_IPersistMessage, As<IPersistMessage>},
};

}  // namespace

HRESULT IUnknown::QueryInterface(const IID* iid, void** out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = nullptr;
  for (const Answer& a : kAnswers) {
    if (a.iid != iid) continue;
    void* object = a.as(this);
    if (object == nullptr) break;
    AddRef();
    *out = object;
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT IStream::Write(const void* buffer, ULONG count, ULONG* written) {
  if (written != nullptr) *written = 0;
  return E_NOTIMPL;
}
HRESULT IStream::SetSize(uint64_t size) { return E_NOTIMPL; }
HRESULT IStream::CopyTo(IStream* to, uint64_t count, uint64_t* read, uint64_t* written) {
  if (read != nullptr) *read = 0;
  if (written != nullptr) *written = 0;
  return E_NOTIMPL;
}
HRESULT IStream::Commit(ULONG flags) { return E_NOTIMPL; }
HRESULT IStream::Revert() { return E_NOTIMPL; }
HRESULT IStream::LockRegion(uint64_t offset, uint64_t count, ULONG type) { return E_NOTIMPL; }
HRESULT IStream::UnlockRegion(uint64_t offset, uint64_t count, ULONG type) { return E_NOTIMPL; }
HRESULT IStream::Clone(IStream** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

HRESULT IMAPIProp::SetProps(ULONG count, const SPropValue* props, SPropProblemArray** problems) {
  if (problems != nullptr) *problems = nullptr;
  return MAPI_E_NO_ACCESS;
}
HRESULT IMAPIProp::SaveChanges(ULONG flags) { return MAPI_E_NO_ACCESS; }

HRESULT IMAPIFolder::CreateMessage(const IID* iid, ULONG flags, IMessage** out) {
  if (out != nullptr) *out = nullptr;
  return MAPI_E_NO_SUPPORT;
}
HRESULT IMAPIFolder::GetMessageStatus(ULONG cb, const BYTE* entry_id, ULONG flags, ULONG* status) {
  if (status == nullptr) return MAPI_E_INVALID_PARAMETER;
  *status = 0;
  return S_OK;
}

HRESULT IMsgStore::AbortSubmit(ULONG cb, const BYTE* entry_id, ULONG flags) {
  return MAPI_E_NO_SUPPORT;
}

HRESULT IMessage::CreateAttach(const IID* iid, ULONG flags, ULONG* number, IAttach** out) {
  if (out != nullptr) *out = nullptr;
  return MAPI_E_NO_SUPPORT;
}
HRESULT IMessage::SubmitMessage(ULONG flags) { return MAPI_E_NO_SUPPORT; }

HRESULT IMAPISession::GetStatusTable(ULONG flags, IMAPITable** table) {
  if (table != nullptr) *table = nullptr;
  return MAPI_E_NO_SUPPORT;
}
