// Property values and their copy into MAPI buffers.
#include "agents/mapi/props.h"

#include <algorithm>
#include <cstring>

namespace mapi {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeEpochDelta = 11644473600LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

Prop Make(ULONG tag) {
  Prop p;
  p.tag = tag;
  return p;
}

// Copies bytes (plus a NUL) into memory tied to root.
HRESULT CopyBytes(const std::string& bytes, void* root, char** out) {
  void* block = nullptr;
  if (bytes.size() >= UINT32_MAX) return MAPI_E_NOT_ENOUGH_MEMORY;
  HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(bytes.size() + 1), root, &block);
  if (FAILED(hr)) return hr;
  std::memcpy(block, bytes.data(), bytes.size());
  static_cast<char*>(block)[bytes.size()] = '\0';
  *out = static_cast<char*>(block);
  return S_OK;
}

HRESULT CopyValue(const Prop& p, void* root, SPropValue* out) {
  out->ulPropTag = p.tag;
  switch (PROP_TYPE(p.tag)) {
    case PT_I2:
      out->Value.i = static_cast<int16_t>(p.num);
      return S_OK;
    case PT_LONG:
      out->Value.l = static_cast<LONG>(p.num);
      return S_OK;
    case PT_BOOLEAN:
      out->Value.b = p.num != 0 ? 1 : 0;
      return S_OK;
    case PT_DOUBLE:
      out->Value.dbl = p.dbl;
      return S_OK;
    case PT_CURRENCY:
      out->Value.cur = p.num;
      return S_OK;
    case PT_I8:
      out->Value.li = p.num;
      return S_OK;
    case PT_ERROR:
      out->Value.err = static_cast<SCODE>(p.num);
      return S_OK;
    case PT_SYSTIME:
      out->Value.ft.dwLowDateTime = static_cast<DWORD>(p.num);
      out->Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(p.num) >> 32);
      return S_OK;
    case PT_STRING8:
      return CopyBytes(p.bytes, root, &out->Value.lpszA);
    case PT_BINARY: {
      char* bytes = nullptr;
      HRESULT hr = CopyBytes(p.bytes, root, &bytes);
      if (FAILED(hr)) return hr;
      out->Value.bin.cb = static_cast<ULONG>(p.bytes.size());
      out->Value.bin.lpb = reinterpret_cast<BYTE*>(bytes);
      return S_OK;
    }
    case PT_MV_STRING8:
    case PT_MV_BINARY: {
      void* block = nullptr;
      const size_t n = p.multi.size();
      const size_t each = PROP_TYPE(p.tag) == PT_MV_STRING8 ? sizeof(char*) : sizeof(SBinary);
      if (n >= UINT32_MAX / each) return MAPI_E_NOT_ENOUGH_MEMORY;
      HRESULT hr = MAPIAllocateMore(static_cast<ULONG>(n * each), root, &block);
      if (FAILED(hr)) return hr;
      for (size_t i = 0; i < n; ++i) {
        char* bytes = nullptr;
        hr = CopyBytes(p.multi[i], root, &bytes);
        if (FAILED(hr)) return hr;
        if (PROP_TYPE(p.tag) == PT_MV_STRING8) {
          static_cast<char**>(block)[i] = bytes;
        } else {
          static_cast<SBinary*>(block)[i] = {static_cast<ULONG>(p.multi[i].size()),
                                             reinterpret_cast<BYTE*>(bytes)};
        }
      }
      if (PROP_TYPE(p.tag) == PT_MV_STRING8) {
        out->Value.MVszA = {static_cast<ULONG>(n), static_cast<char**>(block)};
      } else {
        out->Value.MVbin = {static_cast<ULONG>(n), static_cast<SBinary*>(block)};
      }
      return S_OK;
    }
    default:
      // Objects are opened with OpenProperty, never read as values.
      out->ulPropTag = CHANGE_PROP_TYPE(p.tag, PT_ERROR);
      out->Value.err = MAPI_E_NO_SUPPORT;
      return S_OK;
  }
}

}  // namespace

Prop LongProp(ULONG tag, int32_t value) {
  Prop p = Make(tag);
  p.num = value;
  return p;
}

Prop BoolProp(ULONG tag, bool value) {
  Prop p = Make(tag);
  p.num = value ? 1 : 0;
  return p;
}

Prop TextProp(ULONG tag, std::string_view value) {
  Prop p = Make(tag);
  p.bytes.assign(value);
  return p;
}

Prop TimeProp(ULONG tag, int64_t unix_seconds) {
  Prop p = Make(tag);
  p.num = UnixToFileTime(unix_seconds);
  return p;
}

Prop MultiProp(ULONG tag, std::vector<std::string> values) {
  Prop p = Make(tag);
  p.multi = std::move(values);
  return p;
}

Prop CurrencyProp(ULONG tag, int64_t ten_thousandths) {
  Prop p = Make(tag);
  p.num = ten_thousandths;
  return p;
}

int64_t UnixToFileTime(int64_t unix_seconds) {
  if (unix_seconds < -kFileTimeEpochDelta) return 0;
  return (unix_seconds + kFileTimeEpochDelta) * kTicksPerSecond;
}

const Prop* FindProp(const PropList& props, ULONG tag) {
  for (const Prop& p : props) {
    if (p.tag == tag || (PROP_TYPE(tag) == PT_UNSPECIFIED && PROP_ID(p.tag) == PROP_ID(tag))) {
      return &p;
    }
  }
  return nullptr;
}

const Prop* PropView::Find(ULONG tag) const {
  const Prop* p = FindProp(*first_, tag);
  return p != nullptr || second_ == nullptr ? p : FindProp(*second_, tag);
}

HRESULT CopyProps(const PropView& props, const SPropTagArray* tags, ULONG* count,
                  SPropValue** out) {
  if (count == nullptr || out == nullptr) return MAPI_E_INVALID_PARAMETER;
  *count = 0;
  *out = nullptr;
  const size_t n = tags != nullptr ? tags->cValues : props.size();
  if (n > 0xFFFF) return MAPI_E_INVALID_PARAMETER;
  void* root = nullptr;
  HRESULT hr =
      MAPIAllocateBuffer(static_cast<ULONG>(std::max<size_t>(n, 1) * sizeof(SPropValue)), &root);
  if (FAILED(hr)) return hr;
  auto* values = static_cast<SPropValue*>(root);
  bool missing = false;
  for (size_t i = 0; i < n; ++i) {
    const Prop* p = nullptr;
    if (tags == nullptr) {
      p = &props[i];
    } else {
      const ULONG tag = (&tags->aulPropTag[0])[i];
      p = props.Find(tag);
      if (p == nullptr) {
        missing = true;
        values[i].ulPropTag = CHANGE_PROP_TYPE(tag, PT_ERROR);
        values[i].Value.err = MAPI_E_NOT_FOUND;
        continue;
      }
    }
    hr = CopyValue(*p, root, &values[i]);
    if (FAILED(hr)) {
      MAPIFreeBuffer(root);
      return hr;
    }
  }
  *count = static_cast<ULONG>(n);
  *out = values;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT CopyPropList(const PropView& props, SPropTagArray** out) {
  if (out == nullptr) return MAPI_E_INVALID_PARAMETER;
  void* block = nullptr;
  HRESULT hr = MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(props.size())), &block);
  if (FAILED(hr)) return hr;
  auto* tags = static_cast<SPropTagArray*>(block);
  tags->cValues = static_cast<ULONG>(props.size());
  for (size_t i = 0; i < props.size(); ++i) (&tags->aulPropTag[0])[i] = props[i].tag;
  *out = tags;
  return S_OK;
}

}  // namespace mapi
