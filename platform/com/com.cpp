#include "platform/com/com.h"

#include <cstdlib>
#include <cstring>

#include "platform/coding.h"

namespace {

constexpr size_t kPrefix = 4;

}  // namespace

BSTR SysAllocString(const char* text) {
  return SysAllocStringLen(text, text == nullptr ? 0 : static_cast<UINT>(strlen(text)));
}

BSTR SysAllocStringLen(const char* text, UINT length) {
  char* block = static_cast<char*>(malloc(kPrefix + size_t{length} + 1));
  if (block == nullptr) return nullptr;
  lumora::EncodeFixed32(block, length);
  BSTR s = block + kPrefix;
  if (text != nullptr) {
    memcpy(s, text, length);
  } else {
    memset(s, 0, length);
  }
  s[length] = '\0';
  return s;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) free(text - kPrefix);
}

UINT SysStringLen(BSTR text) { return text == nullptr ? 0 : lumora::DecodeFixed32(text - kPrefix); }
