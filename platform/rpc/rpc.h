// Local remote procedure calls: the RPC runtime's Win32-shaped surface over
// the Unix-domain transport (rpc_runtime.h serves, RpcCall calls).
//
// An interface is identified by its UUID text and version; its server
// listens on a socket in the runtime folder named after both (the endpoint
// that the Windows endpoint mapper would have resolved) and after the
// installation (InstallationEndpointPath): each root that shares a runtime
// folder serves its own programs, as if alone on the machine. A call is one
// connection carrying one request and one reply (rpc_wire.h), and the
// procedures marshal their arguments with RpcWriter/RpcReader
// (rpc_marshal.h). Only the protocol sequence "ncalrpc" exists.
//
// Results are the Win32 RPC status codes below; 0 is success.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/rpc/rpc_marshal.h"
#include "platform/rpc/unix_socket.h"

// The Win32-shaped names live in the global namespace, as the system's code
// expects them; the marshaller and the runtime's classes are in lumora.

using RPC_STATUS = uint32_t;

// Win32 RPC status codes used by the system's code.
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_ACCESS_DENIED = 5;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_INVALID_STRING_BINDING = 1700;
constexpr RPC_STATUS RPC_S_INVALID_BINDING = 1702;
constexpr RPC_STATUS RPC_S_PROTSEQ_NOT_SUPPORTED = 1703;
constexpr RPC_STATUS RPC_S_INVALID_STRING_UUID = 1705;
constexpr RPC_STATUS RPC_S_INVALID_ENDPOINT_FORMAT = 1706;
constexpr RPC_STATUS RPC_S_INVALID_NET_ADDR = 1707;
constexpr RPC_STATUS RPC_S_ALREADY_REGISTERED = 1711;
constexpr RPC_STATUS RPC_S_ALREADY_LISTENING = 1713;
constexpr RPC_STATUS RPC_S_NO_PROTSEQS_REGISTERED = 1714;
constexpr RPC_STATUS RPC_S_NOT_LISTENING = 1715;
constexpr RPC_STATUS RPC_S_UNKNOWN_IF = 1717;
constexpr RPC_STATUS RPC_S_NO_BINDINGS = 1718;
constexpr RPC_STATUS RPC_S_OUT_OF_RESOURCES = 1721;
constexpr RPC_STATUS RPC_S_SERVER_UNAVAILABLE = 1722;
constexpr RPC_STATUS RPC_S_SERVER_TOO_BUSY = 1723;
constexpr RPC_STATUS RPC_S_CALL_FAILED = 1726;
constexpr RPC_STATUS RPC_S_CALL_FAILED_DNE = 1727;
constexpr RPC_STATUS RPC_S_PROTOCOL_ERROR = 1728;
constexpr RPC_STATUS RPC_S_PROCNUM_OUT_OF_RANGE = 1745;
constexpr RPC_STATUS EPT_S_NOT_REGISTERED = 1753;
constexpr RPC_STATUS RPC_S_INTERNAL_ERROR = 1766;
constexpr RPC_STATUS RPC_X_NULL_REF_POINTER = 1780;
constexpr RPC_STATUS RPC_X_BAD_STUB_DATA = 1783;
constexpr RPC_STATUS EPT_S_CANT_CREATE = 1899;

// Messages above this are refused by both sides, whatever the interface says.
constexpr uint32_t kRpcMaxMessageCap = 64u << 20;
// An interface that names no limit of its own gets this one.
constexpr uint32_t kRpcDefaultMaxMessage = 1u << 20;

struct RpcCallInfo {
  void* context;                 // the interface's `context`
  lumora::PeerCredentials peer;  // the caller, already checked to be this user
};

// A server procedure: decodes its arguments from `in`, writes its out values
// to `out` and returns RPC_S_OK, or returns an RPC status that the client
// receives as the call's failure (out values are then dropped). It may also
// throw RpcException. Runs on a call thread of its own.
using RpcProcedure = RPC_STATUS (*)(const RpcCallInfo& call, lumora::RpcReader& in,
                                    lumora::RpcWriter& out);

// An interface: what a server registers and what a client stub names.
// Procedures are numbered by their place in `procedures`.
struct RpcInterface {
  const char* uuid;  // "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", hex digits
  uint16_t major;
  uint16_t minor;
  const RpcProcedure* procedures;  // server side only; may be null for clients
  uint32_t procedure_count;
  uint32_t max_message;  // cap on a request and on a reply; 0 = default
  void* context;         // handed to every procedure
};

using RPC_IF_HANDLE = const RpcInterface*;
using RPC_BINDING_HANDLE = void*;
struct RpcBindingVector;
using RPC_BINDING_VECTOR = RpcBindingVector;

// What a stub raises when the call itself fails (no server, broken
// connection, refused caller).
class PLATFORM_EXPORT RpcException : public std::exception {
 public:
  explicit RpcException(RPC_STATUS code);
  RPC_STATUS code() const { return code_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  RPC_STATUS code_;
  std::string text_;
};

[[noreturn]] PLATFORM_EXPORT void RpcRaiseException(RPC_STATUS code);

// --- Client side -----------------------------------------------------------

// String bindings: "[uuid@]protseq:[address][[endpoint][,options]]".
// *string_binding is freed with RpcStringFree.
PLATFORM_EXPORT RPC_STATUS RpcStringBindingCompose(const char* obj_uuid, const char* protseq,
                                                   const char* network_addr, const char* endpoint,
                                                   const char* options, char** string_binding);
PLATFORM_EXPORT RPC_STATUS RpcStringFree(char** string);
// A binding for protseq "ncalrpc" on this machine. Without an endpoint the
// server is found by the interface of each call; a named endpoint is this
// installation's too.
PLATFORM_EXPORT RPC_STATUS RpcBindingFromStringBinding(const char* string_binding,
                                                       RPC_BINDING_HANDLE* binding);
PLATFORM_EXPORT RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* binding);
// Time-out of each later call on the binding (connect, send and reply),
// in ms; negative waits as long as the server lives (the default).
PLATFORM_EXPORT RPC_STATUS RpcBindingSetCallTimeout(RPC_BINDING_HANDLE binding, int timeout_ms);

// Calls procedure `procnum` of `iface` with the marshalled `args`. On
// RPC_S_OK *reply holds the procedure's out values. A server that is not
// running gives RPC_S_SERVER_UNAVAILABLE at once; a server that dies or
// breaks off during the call gives RPC_S_CALL_FAILED; a server that refuses
// the caller gives RPC_S_ACCESS_DENIED.
PLATFORM_EXPORT RPC_STATUS RpcCall(RPC_BINDING_HANDLE binding, RPC_IF_HANDLE iface,
                                   uint32_t procnum, const lumora::RpcWriter& args,
                                   std::string* reply);

// --- Server side: the process's runtime (rpc_runtime.h) ---------------------

PLATFORM_EXPORT RPC_STATUS RpcServerUseProtseq(const char* protseq, unsigned max_calls,
                                               const char* security_descriptor);
PLATFORM_EXPORT RPC_STATUS RpcServerRegisterIf(RPC_IF_HANDLE iface);
PLATFORM_EXPORT RPC_STATUS RpcServerInqBindings(RPC_BINDING_VECTOR** vector);
PLATFORM_EXPORT RPC_STATUS RpcEpRegister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector,
                                         const char* annotation);
// With dont_wait 0 the call returns only when listening stops.
PLATFORM_EXPORT RPC_STATUS RpcServerListen(unsigned min_threads, unsigned max_calls,
                                           unsigned dont_wait);
PLATFORM_EXPORT RPC_STATUS RpcMgmtWaitServerListen();
PLATFORM_EXPORT RPC_STATUS RpcMgmtStopServerListening();
PLATFORM_EXPORT RPC_STATUS RpcEpUnregister(RPC_IF_HANDLE iface, RPC_BINDING_VECTOR* vector);
PLATFORM_EXPORT RPC_STATUS RpcBindingVectorFree(RPC_BINDING_VECTOR** vector);
// A null iface unregisters every interface.
PLATFORM_EXPORT RPC_STATUS RpcServerUnregisterIf(RPC_IF_HANDLE iface, unsigned wait_for_calls);
