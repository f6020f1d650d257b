// The messages of a local RPC call. A call is one connection to the
// interface's endpoint carrying one request frame and one reply frame
// (length-prefixed, unix_socket.h). Frame payloads:
//
//   request := fixed32 kRpcRequestMagic
//              varint32 n, n bytes   interface uuid text (n <= 36)
//              fixed16 major, fixed16 minor
//              fixed32 procedure number
//              arguments             (rpc_marshal.h)
//   reply   := fixed32 kRpcReplyMagic
//              fixed32 status        RPC status; 0 = the procedure ran
//              out values            (only when status is 0)
//
// All integers little-endian. Endpoints are named
// "rpc-<uuid in lower case>-<major>.<minor>", a socket of that name and the
// installation's key in the runtime folder (InstallationEndpointPath).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

// These numbers are on the wire and should not be changed.
constexpr uint32_t kRpcRequestMagic = 0x51435052;  // "RPCQ"
constexpr uint32_t kRpcReplyMagic = 0x50435052;    // "RPCP"

struct RpcRequestHeader {
  std::string uuid;  // as sent; compare with SameUuid
  uint16_t major = 0;
  uint16_t minor = 0;
  uint32_t procnum = 0;
};

// True for "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in hex digits.
PLATFORM_EXPORT bool IsUuidText(std::string_view text);
// Case-insensitive equality of two UUID texts.
PLATFORM_EXPORT bool SameUuid(std::string_view a, std::string_view b);
// REQUIRES: IsUuidText(uuid).
PLATFORM_EXPORT std::string RpcEndpointName(std::string_view uuid, uint16_t major, uint16_t minor);

PLATFORM_EXPORT std::string EncodeRpcRequest(std::string_view uuid, uint16_t major, uint16_t minor,
                                             uint32_t procnum, std::string_view args);
// On success *args views the arguments inside `payload`.
PLATFORM_EXPORT bool DecodeRpcRequest(std::string_view payload, RpcRequestHeader* header,
                                      std::string_view* args);

PLATFORM_EXPORT std::string EncodeRpcReply(uint32_t status, std::string_view out);
PLATFORM_EXPORT bool DecodeRpcReply(std::string_view payload, uint32_t* status,
                                    std::string_view* out);

}  // namespace lumora
