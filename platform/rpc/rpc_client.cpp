// Client side of local RPC: string bindings, binding handles and the call.
//
// A binding handle points at an RpcBinding that starts with a tag word,
// checked on every use, so that a stale or foreign pointer is refused rather
// than followed.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_wire.h"

namespace {

using lumora::SocketStatus;

constexpr uint32_t kBindingTag = 0xB1DC0DE5;

struct RpcBinding {
  uint32_t tag = kBindingTag;
  std::string object_uuid;
  std::string endpoint;  // empty: found by the interface of each call
  int timeout_ms = -1;
};

RpcBinding* FromHandle(RPC_BINDING_HANDLE h) {
  auto* b = static_cast<RpcBinding*>(h);
  return b != nullptr && b->tag == kBindingTag ? b : nullptr;
}

char* CopyText(const std::string& s) {
  char* p = static_cast<char*>(malloc(s.size() + 1));
  if (p != nullptr) memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

bool Empty(const char* s) { return s == nullptr || s[0] == '\0'; }

uint32_t MessageCap(RPC_IF_HANDLE iface) {
  uint32_t cap = iface->max_message == 0 ? kRpcDefaultMaxMessage : iface->max_message;
  return cap > kRpcMaxMessageCap ? kRpcMaxMessageCap : cap;
}

}  // namespace

RpcException::RpcException(RPC_STATUS code)
    : code_(code), text_("RPC exception " + std::to_string(code)) {}

void RpcRaiseException(RPC_STATUS code) { throw RpcException(code); }

RPC_STATUS RpcStringBindingCompose(const char* obj_uuid, const char* protseq,
                                   const char* network_addr, const char* endpoint,
                                   const char* options, char** string_binding) {
  if (string_binding == nullptr) return RPC_S_INVALID_ARG;
  *string_binding = nullptr;
  std::string s;
  if (!Empty(obj_uuid)) s += std::string(obj_uuid) + "@";
  if (!Empty(protseq)) s += std::string(protseq) + ":";
  if (!Empty(network_addr)) s += network_addr;
  if (!Empty(endpoint) || !Empty(options)) {
    s += "[";
    if (!Empty(endpoint)) s += endpoint;
    if (!Empty(options)) s += std::string(",") + options;
    s += "]";
  }
  *string_binding = CopyText(s);
  return *string_binding == nullptr ? RPC_S_OUT_OF_MEMORY : RPC_S_OK;
}

RPC_STATUS RpcStringFree(char** string) {
  if (string == nullptr) return RPC_S_INVALID_ARG;
  free(*string);
  *string = nullptr;
  return RPC_S_OK;
}

RPC_STATUS RpcBindingFromStringBinding(const char* string_binding, RPC_BINDING_HANDLE* binding) {
  if (binding == nullptr) return RPC_S_INVALID_ARG;
  *binding = nullptr;
  if (string_binding == nullptr) return RPC_S_INVALID_STRING_BINDING;
  std::string s(string_binding);
  auto b = std::make_unique<RpcBinding>();

  size_t at = s.find('@');
  size_t colon = s.find(':');
  if (at != std::string::npos && (colon == std::string::npos || at < colon)) {
    b->object_uuid = s.substr(0, at);
    if (!lumora::IsUuidText(b->object_uuid)) return RPC_S_INVALID_STRING_UUID;
    s.erase(0, at + 1);
    colon = s.find(':');
  }
  if (colon == std::string::npos) return RPC_S_INVALID_STRING_BINDING;
  if (s.substr(0, colon) != "ncalrpc") return RPC_S_PROTSEQ_NOT_SUPPORTED;
  std::string rest = s.substr(colon + 1);
  size_t open = rest.find('[');
  std::string address = rest.substr(0, open);
  // Local calls only: no other machine can be named.
  if (!address.empty()) return RPC_S_INVALID_NET_ADDR;
  if (open != std::string::npos) {
    if (rest.back() != ']') return RPC_S_INVALID_STRING_BINDING;
    std::string inside = rest.substr(open + 1, rest.size() - open - 2);
    b->endpoint = inside.substr(0, inside.find(','));
    if (!b->endpoint.empty() && lumora::InstallationEndpointPath(b->endpoint).empty())
      return RPC_S_INVALID_ENDPOINT_FORMAT;
  }
  *binding = b.release();
  return RPC_S_OK;
}

RPC_STATUS RpcBindingFree(RPC_BINDING_HANDLE* binding) {
  if (binding == nullptr) return RPC_S_INVALID_ARG;
  RpcBinding* b = FromHandle(*binding);
  if (b == nullptr) return RPC_S_INVALID_BINDING;
  b->tag = 0;
  delete b;
  *binding = nullptr;
  return RPC_S_OK;
}

RPC_STATUS RpcBindingSetCallTimeout(RPC_BINDING_HANDLE binding, int timeout_ms) {
  RpcBinding* b = FromHandle(binding);
  if (b == nullptr) return RPC_S_INVALID_BINDING;
  b->timeout_ms = timeout_ms;
  return RPC_S_OK;
}

RPC_STATUS RpcCall(RPC_BINDING_HANDLE binding, RPC_IF_HANDLE iface, uint32_t procnum,
                   const lumora::RpcWriter& args, std::string* reply) {
  RpcBinding* b = FromHandle(binding);
  if (b == nullptr) return RPC_S_INVALID_BINDING;
  if (iface == nullptr || iface->uuid == nullptr) return RPC_S_UNKNOWN_IF;
  if (!lumora::IsUuidText(iface->uuid)) return RPC_S_INVALID_STRING_UUID;
  if (!args.ok()) return args.error();

  const uint32_t cap = MessageCap(iface);
  std::string request =
      lumora::EncodeRpcRequest(iface->uuid, iface->major, iface->minor, procnum, args.data());
  if (request.size() > cap) return RPC_X_BAD_STUB_DATA;

  std::string path = lumora::InstallationEndpointPath(
      b->endpoint.empty() ? lumora::RpcEndpointName(iface->uuid, iface->major, iface->minor)
                          : b->endpoint);
  if (path.empty()) return RPC_S_INVALID_ENDPOINT_FORMAT;

  lumora::UnixSocket s;
  switch (lumora::UnixSocket::Connect(path, b->timeout_ms, &s)) {
    case SocketStatus::kOk:
      break;
    case SocketStatus::kTimedOut:
      return RPC_S_SERVER_TOO_BUSY;
    default:
      return RPC_S_SERVER_UNAVAILABLE;
  }
  // The runtime folder is private, but a server of another user is never
  // trusted with our arguments.
  lumora::PeerCredentials server;
  if (!s.PeerCredentials(&server) || server.uid != static_cast<uint32_t>(geteuid()))
    return RPC_S_ACCESS_DENIED;

  SocketStatus sent = s.SendFrame(request, b->timeout_ms);
  if (sent == SocketStatus::kTimedOut) return RPC_S_CALL_FAILED_DNE;
  // A server that refused us has answered before closing: read that answer
  // even when the send failed.
  std::string payload;
  SocketStatus got = s.ReceiveFrame(&payload, cap, b->timeout_ms);
  if (got == SocketStatus::kTooLarge) return RPC_S_PROTOCOL_ERROR;
  if (got != SocketStatus::kOk)
    return sent == SocketStatus::kOk ? RPC_S_CALL_FAILED : RPC_S_CALL_FAILED_DNE;

  uint32_t status;
  std::string_view out;
  if (!lumora::DecodeRpcReply(payload, &status, &out)) return RPC_S_PROTOCOL_ERROR;
  if (status != RPC_S_OK) return status;
  if (reply != nullptr) reply->assign(out);
  return RPC_S_OK;
}
