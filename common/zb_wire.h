// The two local RPC interfaces between the toolbar program and the bar
// agent: their identities, procedure numbers, the order in which each
// procedure's arguments and out values travel (RpcWriter/RpcReader,
// platform/rpc/rpc_marshal.h) and the caps that both sides apply.
//
// A handle array carries an OBJECT_HANDLE record (u32 size word, then size
// bytes) as a conformant array of 5-byte elements whose count is size + 4:
// one bytes value of 5 x (size + 4) bytes, the record first, zeros after
// it. The receiver uses the first size + 4 bytes only. An [out, size_is(n)]
// array travels as n (int32) in the request and as a bytes value of at
// most n in the reply. The result of a procedure follows its out values.
//
// ZBAgentIndex, served by the bar agent:
//   0 IndexZBDocument
//       in:  bytes handle array, int32 size, bytes attribute record,
//            int32 attribute size (= the record's length), int32 time,
//            int32 text size
//       out: int32 result
//
// ZentaHubIndexCallback, served by the toolbar program:
//   0 ReadDocument
//       in:  bytes handle array, int32 size, int32 block array's size,
//            int32 maximum (equal to the array's size)
//       out: bytes block (at most maximum), int32 bytes delivered (at most
//            the block's length), int32 result (0 more text, -9 last block)
//   1 ObjectIndexStatus
//       in:  bytes handle array, int32 size, int32 status
//       out: int32 result
//   2 SetHubLogFlag
//       in:  int32 flag
//       out: nothing
//
// These numbers, this order and the identities are what a peer must speak
// and should not be changed.
#pragma once

#include <cstdint>

namespace lumora::zb {

inline constexpr char kAgentIndexUuid[] = "a3384720-8721-11d1-a6b6-0000f877dd14";
inline constexpr char kHubCallbackUuid[] = "d54c8b3a-8722-11d1-a6b6-0000f877dd14";
constexpr uint16_t kMajor = 1;
constexpr uint16_t kMinor = 0;

enum AgentIndexProcedure : uint32_t {
  kIndexZBDocument = 0,
  kAgentIndexProcedureCount = 1,
};

enum HubCallbackProcedure : uint32_t {
  kReadDocument = 0,
  kObjectIndexStatus = 1,
  kSetHubLogFlag = 2,
  kHubCallbackProcedureCount = 3,
};

// Calls served at once by either side.
constexpr unsigned kMaxCalls = 20;

// A handle's size word: what the converter channel can carry.
constexpr uint32_t kMaxHandleSize = 65516;
constexpr uint32_t kHandleElement = 5;
constexpr uint32_t kMaxHandleArray = kHandleElement * (kMaxHandleSize + 4);
// An attribute record: the page's title, its URL and its link and image
// lists.
constexpr uint32_t kMaxAttributeSize = 4u << 20;
// One ReadDocument block.
constexpr uint32_t kMaxBlock = 64u << 10;
// The text a page may announce; the agent holds it whole.
constexpr int64_t kMaxTextSize = 64 << 20;

// Cap on a request or a reply of each interface.
constexpr uint32_t kAgentIndexMaxMessage = kMaxHandleArray + kMaxAttributeSize + 64;
constexpr uint32_t kHubCallbackMaxMessage = kMaxHandleArray + kMaxBlock + 64;

// ReadDocument's results.
constexpr int32_t kMoreText = 0;
constexpr int32_t kTextEnded = -9;

}  // namespace lumora::zb
