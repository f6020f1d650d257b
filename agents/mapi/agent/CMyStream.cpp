// The stream over lock bytes (see CMyStream.h).
#include "agents/mapi/agent/CMyStream.h"

#include <new>

#include "agents/mapi/agent/MapiError.h"

namespace mapi_agent {

HRESULT CMyStream::Create(std::string bytes, IStream** out) {
  *out = nullptr;
  ILockBytes* lock_bytes = nullptr;
  const HRESULT hr = CreateILockBytesOnHGlobal(std::move(bytes), &lock_bytes);
  if (FAILED(hr)) return hr;
  const HRESULT made = Create(lock_bytes, out);
  lock_bytes->Release();
  return made;
}

HRESULT CMyStream::Create(ILockBytes* bytes, IStream** out) {
  *out = nullptr;
  if (bytes == nullptr) return E_INVALIDARG;
  STATSTG stat{};
  const HRESULT hr = bytes->Stat(&stat, STATFLAG_NONAME);
  if (FAILED(hr)) return hr;
  bytes->AddRef();
  *out = new (std::nothrow) CMyStream(bytes, stat.cbSize);
  if (*out == nullptr) {
    bytes->Release();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

IStream* CMyStream::Create(std::string bytes) {
  IStream* out = nullptr;
  ThrowIfFailed(Create(std::move(bytes), &out), "cannot make a stream over memory");
  return out;
}

HRESULT CMyStream::QueryInterface(const IID* iid, void** out) {
  if (out != nullptr) *out = nullptr;
  return E_NOTIMPL;
}

ULONG CMyStream::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT CMyStream::Read(void* buffer, ULONG count, ULONG* read) {
  ULONG got = 0;
  const HRESULT hr = bytes_->ReadAt(position_, buffer, count, &got);
  if (FAILED(hr)) return hr;
  position_ += got;
  if (read != nullptr) *read = got;
  return hr;
}

HRESULT CMyStream::Seek(int64_t move, ULONG origin, uint64_t* new_position) {
  const uint32_t size = static_cast<uint32_t>(size_);
  const uint32_t offset = static_cast<uint32_t>(move);
  uint32_t position = static_cast<uint32_t>(position_);
  switch (origin) {
    case STREAM_SEEK_SET:
      position = offset < size ? offset : size;
      break;
    case STREAM_SEEK_CUR:
      if (offset != 0) {
        position += offset;                                        // wraps at 32 bits
        if (position > size) position = size == 0 ? 0 : size - 1;  // never below 0
      }
      break;
    case STREAM_SEEK_END: {
      const int32_t signed_offset = static_cast<int32_t>(offset);
      const uint64_t magnitude = signed_offset < 0
                                     ? uint64_t{0} - static_cast<uint64_t>(int64_t{signed_offset})
                                     : static_cast<uint64_t>(signed_offset);
      position = magnitude <= size ? size + static_cast<uint32_t>(signed_offset) : 0;
      break;
    }
    default:
      return STG_E_INVALIDFUNCTION;
  }
  position_ = position;
  if (new_position != nullptr) *new_position = position_;
  return S_OK;
}

HRESULT CMyStream::Stat(STATSTG* stat, ULONG flags) { return bytes_->Stat(stat, flags); }

}  // namespace mapi_agent
