#include "common/zb_stubs.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "common/zb_wire.h"
#include "platform/coding.h"

namespace lumora::zb {

namespace {

const RpcInterface kAgentIndexClient = {kAgentIndexUuid,       kMajor, kMinor, nullptr, 0,
                                        kAgentIndexMaxMessage, nullptr};
const RpcInterface kHubCallbackClient = {kHubCallbackUuid,       kMajor, kMinor, nullptr, 0,
                                         kHubCallbackMaxMessage, nullptr};

std::string Call(RPC_BINDING_HANDLE binding, const RpcInterface& iface, uint32_t procnum,
                 const RpcWriter& args) {
  if (!args.ok()) RpcRaiseException(args.error());
  std::string reply;
  RPC_STATUS status = RpcCall(binding, &iface, procnum, args, &reply);
  if (status != RPC_S_OK) RpcRaiseException(status);
  return reply;
}

void Require(bool present) {
  if (!present) RpcRaiseException(RPC_X_NULL_REF_POINTER);
}

// Raises unless every out value decoded and nothing is left over.
void Decoded(const RpcReader& r, bool ok) {
  if (!ok || !r.ok() || !r.AtEnd()) RpcRaiseException(RPC_X_BAD_STUB_DATA);
}

void PutHandle(RpcWriter& w, const OBJECT_HANDLE* handle) {
  Require(handle != nullptr);
  // A size the receiver refuses is refused here, before any copy.
  if (handle->size > kMaxHandleSize) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  w.PutBytes(HandleArray(handle));
  w.PutInt32(static_cast<int32_t>(handle->size));
}

// A handle record decoded from a request, aligned for OBJECT_HANDLE.
class Handle {
 public:
  // Reads the array and the size argument; false when they do not agree.
  bool Read(RpcReader& in) {
    std::string_view array;
    int32_t size = 0;
    if (!in.GetBytes(&array, kMaxHandleArray) || !in.GetInt32(&size)) return false;
    // A key is at least its terminating zero.
    if (size < 1 || static_cast<uint32_t>(size) > kMaxHandleSize) return false;
    const uint32_t record = static_cast<uint32_t>(size) + 4;
    if (array.size() != kHandleElement * record) return false;
    if (DecodeFixed32(array.data()) != static_cast<uint32_t>(size)) return false;
    words_.assign((record + 3) / 4, 0);
    std::memcpy(words_.data(), array.data(), record);
    return true;
  }
  const OBJECT_HANDLE* get() const { return reinterpret_cast<const OBJECT_HANDLE*>(words_.data()); }

 private:
  std::vector<uint32_t> words_;
};

RPC_STATUS ProcIndexZBDocument(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  const auto* manager = static_cast<const AgentIndexManager*>(call.context);
  Handle handle;
  std::string_view attributes;
  int32_t attribute_size = 0, doc_time = 0, text_size = 0;
  if (!handle.Read(in) || !in.GetBytes(&attributes, kMaxAttributeSize) ||
      !in.GetInt32(&attribute_size) || !in.GetInt32(&doc_time) || !in.GetInt32(&text_size) ||
      !in.AtEnd())
    return RPC_X_BAD_STUB_DATA;
  if (attribute_size < 0 || static_cast<uint32_t>(attribute_size) != attributes.size())
    return RPC_X_BAD_STUB_DATA;
  out.PutInt32(
      manager->IndexZBDocument(handle.get(), reinterpret_cast<const uint8_t*>(attributes.data()),
                               static_cast<uint32_t>(attributes.size()), doc_time, text_size));
  return RPC_S_OK;
}

RPC_STATUS ProcReadDocument(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  const auto* manager = static_cast<const HubCallbackManager*>(call.context);
  Handle handle;
  uint32_t array_size = 0;
  int32_t maximum = 0;
  if (!handle.Read(in) || !in.GetSize(&array_size, kMaxBlock) || !in.GetInt32(&maximum) ||
      !in.AtEnd())
    return RPC_X_BAD_STUB_DATA;
  if (maximum < 0 || static_cast<uint32_t>(maximum) != array_size) return RPC_X_BAD_STUB_DATA;
  std::vector<uint8_t> block(array_size);
  int32_t delivered = 0;
  const int32_t result = manager->ReadDocument(handle.get(), block.data(), array_size, &delivered);
  // The manager's count is not trusted past its block either.
  if (delivered < 0 || static_cast<uint32_t>(delivered) > array_size) return RPC_X_BAD_STUB_DATA;
  out.PutBytes(block.data(), static_cast<size_t>(delivered));
  out.PutInt32(delivered);
  out.PutInt32(result);
  return RPC_S_OK;
}

RPC_STATUS ProcObjectIndexStatus(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  const auto* manager = static_cast<const HubCallbackManager*>(call.context);
  Handle handle;
  int32_t status = 0;
  if (!handle.Read(in) || !in.GetInt32(&status) || !in.AtEnd()) return RPC_X_BAD_STUB_DATA;
  out.PutInt32(manager->ObjectIndexStatus(handle.get(), status));
  return RPC_S_OK;
}

RPC_STATUS ProcSetHubLogFlag(const RpcCallInfo& call, RpcReader& in, RpcWriter& out) {
  const auto* manager = static_cast<const HubCallbackManager*>(call.context);
  int32_t flag = 0;
  if (!in.GetInt32(&flag) || !in.AtEnd()) return RPC_X_BAD_STUB_DATA;
  manager->SetHubLogFlag(flag);
  return RPC_S_OK;
}

const RpcProcedure kAgentIndexProcedures[kAgentIndexProcedureCount] = {ProcIndexZBDocument};
const RpcProcedure kHubCallbackProcedures[kHubCallbackProcedureCount] = {
    ProcReadDocument, ProcObjectIndexStatus, ProcSetHubLogFlag};

}  // namespace

std::string HandleArray(const OBJECT_HANDLE* handle) {
  const uint32_t record = handle->size + 4;
  std::string array(kHandleElement * static_cast<size_t>(record), '\0');
  std::memcpy(array.data(), handle, record);
  return array;
}

RpcWriter IndexZBDocumentRequest(const OBJECT_HANDLE* handle, const uint8_t* attributes,
                                 int32_t attribute_size, int32_t doc_time, int32_t text_size) {
  Require(attributes != nullptr || attribute_size == 0);
  if (attribute_size < 0 || static_cast<uint32_t>(attribute_size) > kMaxAttributeSize)
    RpcRaiseException(RPC_X_BAD_STUB_DATA);
  RpcWriter args;
  PutHandle(args, handle);
  args.PutBytes(attributes, static_cast<size_t>(attribute_size));
  args.PutInt32(attribute_size);
  args.PutInt32(doc_time);
  args.PutInt32(text_size);
  return args;
}

int32_t IndexZBDocument(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle,
                        const uint8_t* attributes, int32_t attribute_size, int32_t doc_time,
                        int32_t text_size) {
  const std::string reply =
      Call(binding, kAgentIndexClient, kIndexZBDocument,
           IndexZBDocumentRequest(handle, attributes, attribute_size, doc_time, text_size));
  RpcReader r(reply);
  int32_t result = 0;
  Decoded(r, r.GetInt32(&result));
  return result;
}

RpcWriter ReadDocumentRequest(const OBJECT_HANDLE* handle, int32_t maximum) {
  if (maximum < 0 || static_cast<uint32_t>(maximum) > kMaxBlock)
    RpcRaiseException(RPC_X_BAD_STUB_DATA);
  RpcWriter args;
  PutHandle(args, handle);
  args.PutInt32(maximum);  // the block array's size
  args.PutInt32(maximum);
  return args;
}

int32_t ReadDocumentReply(std::string_view reply, uint8_t* block, int32_t maximum,
                          int32_t* delivered) {
  Require((block != nullptr || maximum == 0) && delivered != nullptr);
  if (maximum < 0) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  RpcReader r(reply);
  uint32_t got = 0;
  int32_t count = 0, result = 0;
  Decoded(r, r.GetBytesInto(block, static_cast<uint32_t>(maximum), &got) && r.GetInt32(&count) &&
                 r.GetInt32(&result));
  // The count names bytes of the block that came.
  if (count < 0 || static_cast<uint32_t>(count) > got) RpcRaiseException(RPC_X_BAD_STUB_DATA);
  *delivered = count;
  return result;
}

int32_t ReadDocument(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle, uint8_t* block,
                     int32_t maximum, int32_t* delivered) {
  Require((block != nullptr || maximum == 0) && delivered != nullptr);
  const std::string reply =
      Call(binding, kHubCallbackClient, kReadDocument, ReadDocumentRequest(handle, maximum));
  return ReadDocumentReply(reply, block, maximum, delivered);
}

int32_t ObjectIndexStatus(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle, int32_t status) {
  RpcWriter args;
  PutHandle(args, handle);
  args.PutInt32(status);
  const std::string reply = Call(binding, kHubCallbackClient, kObjectIndexStatus, args);
  RpcReader r(reply);
  int32_t result = 0;
  Decoded(r, r.GetInt32(&result));
  return result;
}

void SetHubLogFlag(RPC_BINDING_HANDLE binding, int32_t flag) {
  RpcWriter args;
  args.PutInt32(flag);
  const std::string reply = Call(binding, kHubCallbackClient, kSetHubLogFlag, args);
  RpcReader r(reply);
  Decoded(r, true);
}

RpcInterface AgentIndexServerIf(const AgentIndexManager* manager) {
  return {kAgentIndexUuid,
          kMajor,
          kMinor,
          kAgentIndexProcedures,
          kAgentIndexProcedureCount,
          kAgentIndexMaxMessage,
          const_cast<AgentIndexManager*>(manager)};
}

RpcInterface HubCallbackServerIf(const HubCallbackManager* manager) {
  return {kHubCallbackUuid,
          kMajor,
          kMinor,
          kHubCallbackProcedures,
          kHubCallbackProcedureCount,
          kHubCallbackMaxMessage,
          const_cast<HubCallbackManager*>(manager)};
}

}  // namespace lumora::zb
