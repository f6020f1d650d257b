// Lookups of a page in the browser's URL cache (platform/com/url_cache.h), each
// through one fixed 4096-byte entry buffer: an entry whose record does not
// fit fails like a missing entry. The fragment of the URL is cut first.
#pragma once

#include <string>
#include <string_view>

#include "platform/win_types.h"

inline constexpr DWORD kCacheEntryBufferSize = 4096;

// The entry's local file; the entry stays locked under *locked_key (the
// URL without its fragment) until the caller unlocks it.
bool CacheLocalFile(const std::string& url, std::string* path, std::string* locked_key);
// The content kind from the entry's headers (0 when none matches); false
// when there is no entry.
bool CacheContentKind(const std::string& url, LONG* kind);

// The content kind named by a "Content-type:" line (any case) of an HTTP
// header text. The first line (the status line) is never examined. The
// value is the run of printable characters after the colon and blanks; its
// parameters (from the first ";") and the blanks around its type are
// dropped and the type is matched in any case, so "text/html;
// charset=utf-8" gives text/html's kind. The first line whose type is in
// the MIME-type table decides; a line with an empty value ends the search
// with 0; else 0.
LONG ContentKindFromHeaders(std::string_view headers);
