// The test browser's page content: kind 2 (plain text) unless one was set,
// the file "content.htm", and a stream whose every operation succeeds and
// writes nothing.
#pragma once

#include "hub/contentsource/CPCContentIContent.h"
#include "hub/contentsource/IUnknownZenta.h"

class CPCContentTestIContent : public CPCContentIContent {
 public:
  using CPCContentIContent::CPCContentIContent;
  HRESULT GetContentType(LONG* kind) override;
  HRESULT GetContentsFile(BSTR* path) override;
};

class CPCContentTestIStream : public IStreamZenta {
 public:
  using IStreamZenta::IStreamZenta;
  HRESULT Read(void*, ULONG, ULONG*) override { return S_OK; }
  HRESULT Write(const void*, ULONG, ULONG*) override { return S_OK; }
  HRESULT Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return S_OK; }
  HRESULT SetSize(ULARGE_INTEGER) override { return S_OK; }
  HRESULT CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return S_OK;
  }
  HRESULT Commit(DWORD) override { return S_OK; }
  HRESULT Revert() override { return S_OK; }
  HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return S_OK; }
  HRESULT Stat(STATSTG*, DWORD) override { return S_OK; }
  HRESULT Clone(IStream**) override { return S_OK; }
};
