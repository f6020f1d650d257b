// Lock bytes over a stream: a read at an offset seeks the stream there from
// its start and reads; size, locking and status are the stream's; writing
// is not offered. Holds a reference to the stream while it lives.
#pragma once

#include "agents/mapi/agent/com_object.h"

namespace mapi_agent {

class CMyLockBytes final : public ComObject<ILockBytes, IID_ILockBytes> {
 public:
  // Over `object` queried for IStream: 0 and the lock bytes, or 8 when
  // they cannot be made.
  static HRESULT Create(IUnknown* object, CMyLockBytes** out);

  HRESULT ReadAt(uint64_t offset, void* buffer, ULONG count, ULONG* read) override;
  HRESULT WriteAt(uint64_t offset, const void* buffer, ULONG count, ULONG* written) override;
  HRESULT Flush() override { return E_NOTIMPL; }
  HRESULT SetSize(uint64_t size) override { return stream_->SetSize(size); }
  HRESULT LockRegion(uint64_t offset, uint64_t count, ULONG type) override {
    return stream_->LockRegion(offset, count, type);
  }
  HRESULT UnlockRegion(uint64_t offset, uint64_t count, ULONG type) override { return E_NOTIMPL; }
  HRESULT Stat(STATSTG* stat, ULONG flags) override { return stream_->Stat(stat, flags); }

 private:
  explicit CMyLockBytes(IStream* stream) : stream_(stream) {}
  ~CMyLockBytes() override { stream_->Release(); }
  IStream* const stream_;  // one reference
};

}  // namespace mapi_agent
