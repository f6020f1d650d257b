// Status codes of the query functions, in the index engine's range
// 0xE0040200 + n. The dispatcher turns them into messages.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kQueryOk = 0;
constexpr DWORD kQueryFailed = 0xE0040200;  // enhancer not loaded
constexpr DWORD kQuerySyntax = 0xE0040201;  // also a date that cannot be read
constexpr DWORD kQueryTooManyTerms = 0xE0040202;
constexpr DWORD kQueryFieldSeparator = 0xE0040207;   // field name without its ":"
constexpr DWORD kQueryPhraseNotClosed = 0xE0040208;  // misplaced phrase after a field
constexpr DWORD kQueryBadStartDate = 0xE0040214;
constexpr DWORD kQueryBadEndDate = 0xE0040215;
