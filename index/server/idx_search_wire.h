// The index search interface IdxSearch over local RPC: its identity, its
// procedure numbers, the order in which each procedure's arguments and out
// values travel (RpcWriter/RpcReader, platform/rpc/rpc_marshal.h), and the caps
// that both sides apply. Header-only, so that the client library includes
// it without linking the index library.
//
// A search handle travels as one 32-bit value (int32 on the wire) that only
// the server interprets; 0 is never a live search. Every reply ends with the
// status (uint32) of the index function that the procedure called, as the
// return value of an RPC procedure follows its out parameters.
//
//   0 IdxStartSearch
//       in:  string folder (checked against its cap, then not used: the
//            server searches its own default index folder),
//            string expression, string ranking words
//       out: int32 matches, int32 result count, int32 terms, uint32 search,
//            uint32 status
//   1 IdxGetSearchTerm
//       in:  uint32 search, int32 index, uint32 size
//       out: bytes text (without its NUL, at most size), uint32 length,
//            int32 count, uint32 status
//   2 IdxGetSearchResult
//       in:  uint32 search, int32 index (-1: the next), uint32 name size,
//            uint32 data size
//       out: bytes name (at most name size), uint32 name length,
//            bytes data (at most data size), uint32 data length,
//            int32 time, int32 score, uint32 status
//   3 IdxEndSearch
//       in:  uint32 search
//       out: uint32 status
//
// These numbers, this order and the identity are what a peer must speak and
// should not be changed.
#pragma once

#include <cstdint>

#include "common/idx_status.h"

namespace lumora::idxsearch {

inline constexpr char kUuid[] = "2d722172-65ee-11d1-a6a7-0000f877dd14";
constexpr uint16_t kMajor = 1;
constexpr uint16_t kMinor = 0;

enum Procedure : uint32_t {
  kStartSearch = 0,
  kGetSearchTerm = 1,
  kGetSearchResult = 2,
  kEndSearch = 3,
  kProcedureCount = 4,
};

// Calls served at once.
constexpr unsigned kMaxCalls = 20;

// Longest texts a search may name: a folder, an expression or ranking
// words past these get a status, never an allocation.
constexpr uint32_t kMaxFolder = 4096;
constexpr uint32_t kMaxExpression = 64 * 1024;

// Buffer sizes a caller asks for are cut to these before the server
// allocates: no term text is longer (a phrase group holds at most 500
// bytes), no stored name or data longer than a stored record (4096 bytes).
constexpr uint32_t kMaxTermSize = 1024;
constexpr uint32_t kMaxNameSize = 4096;
constexpr uint32_t kMaxDataSize = 4096;

// Cap on a request or a reply: three texts at their caps fit, and so does
// the largest reply.
constexpr uint32_t kMaxMessage = kMaxFolder + 2 * kMaxExpression + 1024;

// Statuses the server and the client give of their own.
constexpr uint32_t kStatusFailed = IDX_E_FAILED;
constexpr uint32_t kStatusTooLong = IDX_E_TOO_LONG;
constexpr uint32_t kStatusOutOfMemory = IDX_E_OUT_OF_MEMORY;
constexpr uint32_t kStatusBadArgument = IDX_E_BAD_ARGUMENT;

}  // namespace lumora::idxsearch
