// CPCWininetIStream: a stream over one URL-cache entry of an Internet
// Explorer page. It owns its cache-entry stream handle: the last Release
// unlocks the entry and deletes the stream. The read position is 32 bits.
#pragma once

#include <atomic>

#include "platform/com/com.h"

class CPCWininetIStream final : public IStream {
 public:
  // Takes over `handle` (from RetrieveUrlCacheEntryStream); count 0.
  explicit CPCWininetIStream(HANDLE handle);
  CPCWininetIStream(const CPCWininetIStream&) = delete;
  CPCWininetIStream& operator=(const CPCWininetIStream&) = delete;

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Read(void* buffer, ULONG count, ULONG* read) override;
  HRESULT Write(const void* buffer, ULONG count, ULONG* written) override;  // E_FAIL
  // From the end: E_NOTIMPL, position kept. From the current position: adds
  // the low 32 bits of the move; else sets them.
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) override;
  // The rest: E_NOTIMPL.
  HRESULT SetSize(ULARGE_INTEGER size) override;
  HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                 ULARGE_INTEGER* written) override;
  HRESULT Commit(DWORD flags) override;
  HRESULT Revert() override;
  HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
  HRESULT Stat(STATSTG* stat, DWORD flags) override;
  HRESULT Clone(IStream** clone) override;

 private:
  ~CPCWininetIStream();

  HANDLE handle_;
  DWORD position_ = 0;
  std::atomic<LONG> count_{0};
};
