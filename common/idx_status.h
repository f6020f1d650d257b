// Status codes of the index engine's range 0xE0040200 + n: the one table.
// The index library returns them, the query parsers of applib/ give the
// query ones, the search server and its client pass them over the wire and
// the dispatcher turns them into messages; each of those names its codes
// through this table. A number whose engine meaning and query-parser
// meaning differ carries both under its one name. These numbers cross
// process and library boundaries and should not be changed.
#pragma once

#include <cstdint>

using IDXSTATUS = uint32_t;

constexpr IDXSTATUS IDX_OK = 0;
constexpr IDXSTATUS IDX_E_FAILED = 0xE0040200;  // also: the query enhancer is not loaded
constexpr IDXSTATUS IDX_E_SYNTAX = 0xE0040201;  // also: a date that cannot be read
// A query expression too long; to the query parsers, too many terms.
constexpr IDXSTATUS IDX_E_TOO_LONG = 0xE0040202;
constexpr IDXSTATUS IDX_E_NOT_WRITABLE = 0xE0040204;
constexpr IDXSTATUS IDX_E_NO_DATASET = 0xE0040205;
// An attribute name too long; to the query parsers, a field name not
// followed by its ":".
constexpr IDXSTATUS IDX_E_NAME_TOO_LONG = 0xE0040207;
// A bad query expression; to the query parsers, a quoted phrase after a
// field that is not where it should be.
constexpr IDXSTATUS IDX_E_BAD_EXPRESSION = 0xE0040208;
constexpr IDXSTATUS IDX_E_UNKNOWN = 0xE0040213;
constexpr IDXSTATUS IDX_E_BAD_DATE = 0xE0040214;  // to the query parsers, the start date
constexpr IDXSTATUS IDX_E_BAD_END_DATE = 0xE0040215;
constexpr IDXSTATUS IDX_E_OUT_OF_MEMORY = 0xE0040217;
constexpr IDXSTATUS IDX_E_BAD_FLAGS = 0xE004021B;
constexpr IDXSTATUS IDX_E_BAD_ARGUMENT = 0xE004021C;
constexpr IDXSTATUS IDX_E_NO_DIRECTORY = 0xE004021D;
constexpr IDXSTATUS IDX_E_CREATE_DIRECTORY = 0xE004021E;
constexpr IDXSTATUS IDX_E_BAD_RECORD = 0xE004021F;
constexpr IDXSTATUS IDX_E_DOC_ABSENT = 0xE0040220;
constexpr IDXSTATUS IDX_E_NO_BATCH = 0xE0040221;
constexpr IDXSTATUS IDX_E_DOC_STATE = 0xE0040222;
constexpr IDXSTATUS IDX_E_DOC_UNCHANGED = 0xE0040223;
constexpr IDXSTATUS IDX_E_RESULT_RANGE = 0xE0040224;
constexpr IDXSTATUS IDX_E_COMMIT = 0xE0040225;
constexpr IDXSTATUS IDX_E_PROPAGATE = 0xE0040226;
constexpr IDXSTATUS IDX_E_RECORD_FULL = 0xE0040227;
constexpr IDXSTATUS IDX_E_DOC_NOT_FOUND = 0xE0040228;
constexpr IDXSTATUS IDX_E_BUFFER_TOO_SMALL = 0xE0040229;
constexpr IDXSTATUS IDX_E_TERM_RANGE = 0xE004022A;
constexpr IDXSTATUS IDX_E_NO_MORE_RESULTS = 0xE004022B;
constexpr IDXSTATUS IDX_E_INDEX_BUSY = 0xE004022C;
