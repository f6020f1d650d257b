// The component vocabulary that the toolbar program's framework is written
// in: 16-byte identifiers, HRESULTs, the system interfaces IUnknown,
// IClassFactory and IStream, and BSTR texts. Objects are never made through
// a system registry; each user has its own table of classes.
//
// GUID: the standard layout (32-bit, 16-bit, 16-bit, 8 bytes); two GUIDs are
// equal when all 16 bytes are. GuidFromText parses the usual
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" form at compile time.
//
// BSTR: an 8-bit text that owns a heap block laid out as
//   fixed32 length (little-endian) | length bytes | NUL
// and points at the first text byte. A null BSTR is the empty text.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/hex_digit.h"
#include "platform/win_types.h"

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i) {
    if (a.Data4[i] != b.Data4[i]) return false;
  }
  return true;
}

namespace lumora::com_internal {

constexpr uint32_t HexDigit(char c) {
  const int v = HexDigitValue(c);
  if (v < 0) throw "not a hexadecimal digit";  // only reached in constant evaluation
  return static_cast<uint32_t>(v);
}

constexpr uint32_t Hex(const char* s, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 4) | HexDigit(s[i]);
  return v;
}

}  // namespace lumora::com_internal

// REQUIRES: text has the 36-character form with "-" at 8, 13, 18 and 23.
consteval GUID GuidFromText(const char* t) {
  using lumora::com_internal::Hex;
  if (t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-' || t[36] != '\0') {
    throw "malformed GUID text";
  }
  GUID g{
      Hex(t, 8), static_cast<uint16_t>(Hex(t + 9, 4)), static_cast<uint16_t>(Hex(t + 14, 4)), {}};
  g.Data4[0] = static_cast<uint8_t>(Hex(t + 19, 2));
  g.Data4[1] = static_cast<uint8_t>(Hex(t + 21, 2));
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = static_cast<uint8_t>(Hex(t + 24 + 2 * i, 2));
  return g;
}

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

using HRESULT = int32_t;
using SHORT = int16_t;
using USHORT = uint16_t;

constexpr HRESULT MakeHresult(uint32_t v) { return static_cast<HRESULT>(v); }
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = MakeHresult(0x80004001);
constexpr HRESULT E_NOINTERFACE = MakeHresult(0x80004002);
constexpr HRESULT E_POINTER = MakeHresult(0x80004003);
constexpr HRESULT E_FAIL = MakeHresult(0x80004005);
constexpr HRESULT E_PENDING = MakeHresult(0x8000000A);
constexpr HRESULT E_OUTOFMEMORY = MakeHresult(0x8007000E);
constexpr HRESULT E_INVALIDARG = MakeHresult(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHresult(0x80040110);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHresult(0x80040154);
constexpr HRESULT CO_E_CLASSSTRING = MakeHresult(0x800401F3);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr IID IID_IUnknown = GuidFromText("00000000-0000-0000-C000-000000000046");
constexpr IID IID_IClassFactory = GuidFromText("00000001-0000-0000-C000-000000000046");
constexpr IID IID_IStream = GuidFromText("0000000C-0000-0000-C000-000000000046");
constexpr IID IID_IDispatch = GuidFromText("00020400-0000-0000-C000-000000000046");
constexpr IID IID_NULL = GUID{};

// Lifetime goes through Release only, never delete through an interface.
class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};

struct LARGE_INTEGER {
  int64_t QuadPart;
};
struct ULARGE_INTEGER {
  uint64_t QuadPart;
};

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

struct STATSTG {
  DWORD type;
  ULARGE_INTEGER cbSize;
};

// The system stream's eleven operations, in the system's order.
class IStream : public IUnknown {
 public:
  virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
  virtual HRESULT Write(const void* buffer, ULONG count, ULONG* written) = 0;
  virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* new_position) = 0;
  virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
  virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                         ULARGE_INTEGER* written) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) = 0;
  virtual HRESULT Stat(STATSTG* stat, DWORD flags) = 0;
  virtual HRESULT Clone(IStream** clone) = 0;

 protected:
  ~IStream() = default;
};

using BSTR = char*;

// A new BSTR of the text (null: empty); null only when memory runs out.
PLATFORM_EXPORT BSTR SysAllocString(const char* text);
PLATFORM_EXPORT BSTR SysAllocStringLen(const char* text, UINT length);
PLATFORM_EXPORT void SysFreeString(BSTR text);
// The stored length (0 for null).
PLATFORM_EXPORT UINT SysStringLen(BSTR text);
