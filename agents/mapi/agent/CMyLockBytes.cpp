// Lock bytes over a stream (see CMyLockBytes.h).
#include "agents/mapi/agent/CMyLockBytes.h"

#include <new>

namespace mapi_agent {

HRESULT CMyLockBytes::Create(IUnknown* object, CMyLockBytes** out) {
  *out = nullptr;
  void* stream = nullptr;
  if (object == nullptr || FAILED(object->QueryInterface(&IID_IStream, &stream))) return 8;
  *out = new (std::nothrow) CMyLockBytes(static_cast<IStream*>(stream));
  if (*out == nullptr) {
    static_cast<IStream*>(stream)->Release();
    return 8;
  }
  return S_OK;
}

HRESULT CMyLockBytes::ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) {
  const HRESULT hr = stream_->Seek(static_cast<int64_t>(offset), STREAM_SEEK_SET, nullptr);
  if (FAILED(hr)) return hr;
  return stream_->Read(buffer, count, read);
}

HRESULT CMyLockBytes::WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) {
  if (written != nullptr) *written = 0;
  return E_NOTIMPL;
}

}  // namespace mapi_agent
