// Lookups of a page in the browser's URL cache; see cache_lookup.h.
#include "hub/contentsource/cache_lookup.h"

#include "hub/contentsource/mime_types.h"
#include "hub/contentsource/url_rules.h"
#include "platform/com/url_cache.h"
#include "platform/text_case.h"

namespace {

struct EntryBuffer {
  alignas(INTERNET_CACHE_ENTRY_INFO) char bytes[kCacheEntryBufferSize];
  INTERNET_CACHE_ENTRY_INFO* info() { return reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(bytes); }
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool CacheLocalFile(const std::string& url, std::string* path, std::string* locked_key) {
  const std::string key = CacheKeyOfURL(url);
  EntryBuffer buffer;
  DWORD size = kCacheEntryBufferSize;
  if (!RetrieveUrlCacheEntryFile(key.c_str(), buffer.info(), &size, 0)) return false;
  *path = buffer.info()->lpszLocalFileName;
  *locked_key = key;
  return true;
}

bool CacheContentKind(const std::string& url, LONG* kind) {
  const std::string key = CacheKeyOfURL(url);
  EntryBuffer buffer;
  DWORD size = kCacheEntryBufferSize;
  if (!GetUrlCacheEntryInfo(key.c_str(), buffer.info(), &size)) return false;
  const INTERNET_CACHE_ENTRY_INFO* info = buffer.info();
  *kind =
      info->lpHeaderInfo == nullptr
          ? 0
          : ContentKindFromHeaders(std::string_view(info->lpHeaderInfo, info->dwHeaderInfoSize));
  return true;
}

LONG ContentKindFromHeaders(std::string_view text) {
  static constexpr char kField[] = "Content-type:";
  static constexpr size_t kFieldLength = sizeof(kField) - 1;
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    // A line is looked at only after a line end.
    while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) return 0;
    if (text[i] != 'C' && text[i] != 'c') continue;
    if (n - i < kFieldLength + 1) return 0;
    if (!lumora::AsciiEqualNoCase(text.substr(i, kFieldLength), kField)) continue;
    i += kFieldLength;
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) return 0;
    const size_t start = i;
    while (i < n && text[i] >= 0x20 && text[i] < 0x7f) ++i;
    const std::string value(text.substr(start, i - start));
    if (value.empty()) return 0;  // row 0 is the empty text: it matches and ends the scan
    const LONG kind = ContentKindOfMimeType(value.c_str());
    if (kind != 0) return kind;
  }
}
