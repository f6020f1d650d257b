// The query parsers' names for their statuses, each bound to its number in
// the index engine's table (common/idx_status.h). The dispatcher turns
// them into messages.
#pragma once

#include "common/idx_status.h"
#include "platform/win_types.h"

constexpr DWORD kQueryOk = IDX_OK;
constexpr DWORD kQueryFailed = IDX_E_FAILED;
constexpr DWORD kQuerySyntax = IDX_E_SYNTAX;
constexpr DWORD kQueryTooManyTerms = IDX_E_TOO_LONG;
constexpr DWORD kQueryFieldSeparator = IDX_E_NAME_TOO_LONG;
constexpr DWORD kQueryPhraseNotClosed = IDX_E_BAD_EXPRESSION;
constexpr DWORD kQueryBadStartDate = IDX_E_BAD_DATE;
constexpr DWORD kQueryBadEndDate = IDX_E_BAD_END_DATE;
