// A stream over one URL-cache entry; see CPCWininetIStream.h.
#include "hub/contentsource/CPCWininetIStream.h"

#include "platform/com/url_cache.h"

CPCWininetIStream::CPCWininetIStream(HANDLE handle) : handle_(handle) {}

CPCWininetIStream::~CPCWininetIStream() { UnlockUrlCacheEntryStream(handle_, 0); }

HRESULT CPCWininetIStream::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (!(iid == IID_IUnknown) && !(iid == IID_IStream)) return E_NOINTERFACE;
  *object = static_cast<IStream*>(this);
  AddRef();
  return S_OK;
}

ULONG CPCWininetIStream::AddRef() { return static_cast<ULONG>(++count_); }

ULONG CPCWininetIStream::Release() {
  const LONG left = --count_;
  if (left != 0) return static_cast<ULONG>(left);
  delete this;
  return 0;
}

HRESULT CPCWininetIStream::Read(void* buffer, ULONG count, ULONG* read) {
  if (buffer == nullptr) return E_FAIL;
  DWORD length = count;
  if (!ReadUrlCacheEntryStream(handle_, position_, buffer, &length, 0)) return E_FAIL;
  position_ += length;
  if (read != nullptr) *read = length;
  return S_OK;
}

HRESULT CPCWininetIStream::Write(const void*, ULONG, ULONG*) { return E_FAIL; }

HRESULT CPCWininetIStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) {
  if (origin == STREAM_SEEK_END) return E_NOTIMPL;
  const DWORD low = static_cast<DWORD>(move.QuadPart);
  position_ = origin == STREAM_SEEK_CUR ? position_ + low : low;
  if (new_position != nullptr) new_position->QuadPart = position_;
  return S_OK;
}

HRESULT CPCWininetIStream::SetSize(ULARGE_INTEGER) { return E_NOTIMPL; }
HRESULT CPCWininetIStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
  return E_NOTIMPL;
}
HRESULT CPCWininetIStream::Commit(DWORD) { return E_NOTIMPL; }
HRESULT CPCWininetIStream::Revert() { return E_NOTIMPL; }
HRESULT CPCWininetIStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CPCWininetIStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return E_NOTIMPL; }
HRESULT CPCWininetIStream::Stat(STATSTG*, DWORD) { return E_NOTIMPL; }
HRESULT CPCWininetIStream::Clone(IStream**) { return E_NOTIMPL; }
