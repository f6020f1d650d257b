// Client stubs of the index search interface IdxSearch (wire format in
// index/server/idx_search_wire.h). Every stub marshals its arguments, calls the
// server through the process's one binding, and unmarshals the out values
// into the caller's variables; a reply that does not decode, or an array
// longer than the caller's buffer, is a stub failure (RPC_X_BAD_STUB_DATA),
// raised like any failed call.
#include "indexclient/idx_search_client.h"

#include <cstdint>
#include <string>

#include "index/server/idx_search_wire.h"
#include "platform/rpc/rpc.h"

namespace {

namespace is = lumora::idxsearch;

const RpcInterface kIdxSearch = {is::kUuid, is::kMajor,      is::kMinor, nullptr,
                                 0,         is::kMaxMessage, nullptr};

// Process-wide binding. Written only by StartRPCClient and StopRPCClient,
// which callers keep apart from calls.
char* g_string_binding = nullptr;
RPC_BINDING_HANDLE g_binding = nullptr;

std::string Call(uint32_t procnum, const lumora::RpcWriter& args) {
  std::string reply;
  RPC_STATUS status = RpcCall(g_binding, &kIdxSearch, procnum, args, &reply);
  if (status != RPC_S_OK) RpcRaiseException(status);
  return reply;
}

void Require(bool present) {
  if (!present) RpcRaiseException(RPC_X_NULL_REF_POINTER);
}

// Raises unless every out value decoded and nothing is left over.
void Decoded(const lumora::RpcReader& r, bool ok) {
  if (!ok || !r.ok() || !r.AtEnd()) RpcRaiseException(RPC_X_BAD_STUB_DATA);
}

// The server's 32-bit value, carried in the handle's bits.
IdxSearchHandle ToHandle(uint32_t id) {
  return reinterpret_cast<IdxSearchHandle>(static_cast<uintptr_t>(id));
}

bool ToWire(IdxSearchHandle h, uint32_t* id) {
  uintptr_t v = reinterpret_cast<uintptr_t>(h);
  if (v > UINT32_MAX) return false;
  *id = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int StartRPCClient() {
  // A second start replaces the first binding.
  if (g_binding != nullptr) RpcBindingFree(&g_binding);
  RpcStringFree(&g_string_binding);
  if (RpcStringBindingCompose(nullptr, "ncalrpc", nullptr, nullptr, nullptr, &g_string_binding) !=
      RPC_S_OK)
    return 0;
  if (RpcBindingFromStringBinding(g_string_binding, &g_binding) != RPC_S_OK) {
    RpcStringFree(&g_string_binding);
    return 0;
  }
  return 1;
}

int StopRPCClient() {
  bool freed = RpcStringFree(&g_string_binding) == RPC_S_OK;
  freed = RpcBindingFree(&g_binding) == RPC_S_OK && freed;
  return freed ? 1 : 0;
}

IDXSTATUS IdxStartSearch(const char* folder, const char* expression, const char* ranking,
                         int32_t* matches, int32_t* results, int32_t* terms, IdxSearchHandle* out) {
  Require(folder != nullptr && expression != nullptr && ranking != nullptr && matches != nullptr &&
          results != nullptr && terms != nullptr && out != nullptr);
  *out = nullptr;
  // Texts past the server's caps get its statuses without a call.
  if (std::char_traits<char>::length(folder) > is::kMaxFolder) return is::kStatusBadArgument;
  if (std::char_traits<char>::length(expression) > is::kMaxExpression ||
      std::char_traits<char>::length(ranking) > is::kMaxExpression)
    return is::kStatusTooLong;

  lumora::RpcWriter args;
  args.PutString(folder);
  args.PutString(expression);
  args.PutString(ranking);
  std::string reply = Call(is::kStartSearch, args);

  lumora::RpcReader r(reply);
  int32_t m = 0, c = 0, t = 0;
  uint32_t id = 0, status = 0;
  Decoded(r, r.GetInt32(&m) && r.GetInt32(&c) && r.GetInt32(&t) && r.GetUInt32(&id) &&
                 r.GetUInt32(&status));
  *matches = m;
  *results = c;
  *terms = t;
  *out = ToHandle(id);
  return status;
}

IDXSTATUS IdxGetSearchTerm(IdxSearchHandle search, int32_t index, char* buffer, uint32_t size,
                           uint32_t* length, int32_t* count) {
  Require((buffer != nullptr || size == 0) && length != nullptr && count != nullptr);
  uint32_t id;
  if (!ToWire(search, &id)) return is::kStatusBadArgument;

  lumora::RpcWriter args;
  args.PutUInt32(id);
  args.PutInt32(index);
  args.PutUInt32(size);
  std::string reply = Call(is::kGetSearchTerm, args);

  lumora::RpcReader r(reply);
  uint32_t n = 0, len = 0, status = 0;
  int32_t cnt = 0;
  Decoded(r, r.GetBytesInto(buffer, size, &n) && r.GetUInt32(&len) && r.GetInt32(&cnt) &&
                 r.GetUInt32(&status));
  // A [string]: the server sends it without its NUL, and the length it
  // reports counts the NUL, so a delivered text leaves room for it.
  if (status == 0) {
    if (n >= size) RpcRaiseException(RPC_X_BAD_STUB_DATA);
    buffer[n] = '\0';
  }
  *length = len;
  *count = cnt;
  return status;
}

IDXSTATUS IdxGetSearchResult(IdxSearchHandle search, int32_t index, void* name, uint32_t name_size,
                             uint32_t* name_length, void* data, uint32_t data_size,
                             uint32_t* data_length, int32_t* time, int32_t* score) {
  Require((name != nullptr || name_size == 0) && (data != nullptr || data_size == 0) &&
          name_length != nullptr && data_length != nullptr && time != nullptr && score != nullptr);
  uint32_t id;
  if (!ToWire(search, &id)) return is::kStatusBadArgument;

  lumora::RpcWriter args;
  args.PutUInt32(id);
  args.PutInt32(index);
  args.PutUInt32(name_size);
  args.PutUInt32(data_size);
  std::string reply = Call(is::kGetSearchResult, args);

  lumora::RpcReader r(reply);
  uint32_t name_n = 0, data_n = 0, name_len = 0, data_len = 0, status = 0;
  int32_t t = 0, s = 0;
  Decoded(r, r.GetBytesInto(name, name_size, &name_n) && r.GetUInt32(&name_len) &&
                 r.GetBytesInto(data, data_size, &data_n) && r.GetUInt32(&data_len) &&
                 r.GetInt32(&t) && r.GetInt32(&s) && r.GetUInt32(&status));
  *name_length = name_len;
  *data_length = data_len;
  *time = t;
  *score = s;
  return status;
}

IDXSTATUS IdxEndSearch(IdxSearchHandle search) {
  uint32_t id;
  if (!ToWire(search, &id)) return is::kStatusBadArgument;
  lumora::RpcWriter args;
  args.PutUInt32(id);
  std::string reply = Call(is::kEndSearch, args);

  lumora::RpcReader r(reply);
  uint32_t status = 0;
  Decoded(r, r.GetUInt32(&status));
  return status;
}
