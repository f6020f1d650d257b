// The index search client, libTIVS_IDX.so: the four search functions of the
// index library (index/idx_api.h), same names and arguments, run by the
// index search server of another process of this user over local RPC.
//
// Call StartRPCClient once, then searches (IdxStartSearch, any number of
// IdxGetSearchTerm and IdxGetSearchResult, IdxEndSearch), then
// StopRPCClient. StartRPCClient and StopRPCClient must not run while other
// threads call; the search functions may run on several threads at once.
//
// Each search function returns the server's status (0 or 0xE0040200 + n,
// as idx_api.h). A failure of the call itself (no binding, no server
// listening, a broken connection) and a null pointer where a value is
// required are raised as RpcException (platform/rpc/rpc.h) in the caller's
// thread. Name and data buffers may be null when their size is 0.
//
// A search handle here carries the server's 32-bit value; only the server
// interprets it. A program links either this library or the index library,
// never both: they export the same names.
#pragma once

#include <cstdint>

#include "indexclient/export.h"

using IDXSTATUS = uint32_t;

struct IdxSearch;
using IdxSearchHandle = IdxSearch*;

// 1 when the binding is made, 0 when it cannot be.
TIVS_IDX_EXPORT int StartRPCClient();
// 1 when the binding and its text are freed, 0 otherwise.
TIVS_IDX_EXPORT int StopRPCClient();

// Empty texts stand for the default folder, no expression, no ranking words.
TIVS_IDX_EXPORT IDXSTATUS IdxStartSearch(const char* folder, const char* expression,
                                         const char* ranking, int32_t* matches, int32_t* results,
                                         int32_t* terms, IdxSearchHandle* out);
// The text arrives NUL-terminated when it fits.
TIVS_IDX_EXPORT IDXSTATUS IdxGetSearchTerm(IdxSearchHandle search, int32_t index, char* buffer,
                                           uint32_t size, uint32_t* length, int32_t* count);
// index -1: the result after the one delivered last.
TIVS_IDX_EXPORT IDXSTATUS IdxGetSearchResult(IdxSearchHandle search, int32_t index, void* name,
                                             uint32_t name_size, uint32_t* name_length, void* data,
                                             uint32_t data_size, uint32_t* data_length,
                                             int32_t* time, int32_t* score);
TIVS_IDX_EXPORT IDXSTATUS IdxEndSearch(IdxSearchHandle search);
