// A read-only stream over lock bytes: reads come from the lock bytes at the
// stream's position, which then advances by what was read. The size is the
// lock bytes' size when the stream is made. Seeking works on the low 32
// bits of position and size and clamps rather than fails:
//   from the start:   an offset below the size, else the size;
//   from the current: a non-zero offset is added (wrapping at 32 bits), a
//                     result above the size becomes size - 1 (0 for an
//                     empty stream); 0 stays;
//   from the end:     size + offset when |offset| <= size, else 0;
//   any other origin: STG_E_INVALIDFUNCTION.
// QueryInterface is not offered; everything but Read, Seek and Stat is
// E_NOTIMPL.
#pragma once

#include <atomic>
#include <string>

#include "agents/mapi/mapi_interfaces.h"

namespace mapi_agent {

class CMyStream final : public IStream {
 public:
  // A stream over lock bytes made on a copy of `bytes`: 0 and the stream,
  // or the failure of making the lock bytes or of reading their status,
  // with no stream.
  static HRESULT Create(std::string bytes, IStream** out);
  // A stream over `bytes` (a reference is taken).
  static HRESULT Create(ILockBytes* bytes, IStream** out);
  // A stream over `bytes`. Throws std::bad_alloc when memory runs out and
  // MapiError for any other failure of making it.
  static IStream* Create(std::string bytes);

  HRESULT QueryInterface(const IID* iid, void** out) override;
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override;
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Seek(int64_t move, ULONG origin, uint64_t* new_position) override;
  HRESULT Stat(STATSTG* stat, ULONG flags) override;

 private:
  CMyStream(ILockBytes* bytes, uint64_t size) : bytes_(bytes), size_(size) {}
  ~CMyStream() override { bytes_->Release(); }
  uint64_t position_ = 0;
  ILockBytes* const bytes_;  // one reference
  std::atomic<ULONG> references_{1};
  const uint64_t size_;
};

}  // namespace mapi_agent
