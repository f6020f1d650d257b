// Stubs of the toolbar program's and the bar agent's RPC interfaces (wire
// form in common/zb_wire.h), linked by both programs and by the tests.
//
// Client stubs marshal their arguments, make the call and unmarshal the
// reply into the caller's variables. A failed call, or a reply that does
// not decode, raises RpcException (RPC_X_BAD_STUB_DATA for the latter), as
// a generated stub would.
//
// Server stubs decode and check a request before the manager procedure
// sees it: the handle array is 5 x (size + 4) bytes, the record's size word
// equals the size argument (1 to kMaxHandleSize), byte arrays are as
// long as their size arguments, no size is negative and no out array is
// longer than its cap. A request that fails these gets RPC_X_BAD_STUB_DATA
// and reaches no manager procedure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/agent_contract.h"
#include "common/export.h"
#include "platform/rpc/rpc.h"

namespace lumora::zb {

// The handle array that carries `handle`: its record, then zeros.
// REQUIRES: handle->size <= kMaxHandleSize.
TIV_CMN_EXPORT std::string HandleArray(const OBJECT_HANDLE* handle);

// --- Client stubs ----------------------------------------------------------

TIV_CMN_EXPORT int32_t IndexZBDocument(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle,
                                       const uint8_t* attributes, int32_t attribute_size,
                                       int32_t doc_time, int32_t text_size);

// Fills at most `maximum` bytes of `block`; *delivered = the bytes of text.
TIV_CMN_EXPORT int32_t ReadDocument(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle,
                                    uint8_t* block, int32_t maximum, int32_t* delivered);
TIV_CMN_EXPORT int32_t ObjectIndexStatus(RPC_BINDING_HANDLE binding, const OBJECT_HANDLE* handle,
                                         int32_t status);
TIV_CMN_EXPORT void SetHubLogFlag(RPC_BINDING_HANDLE binding, int32_t flag);

// The requests that the client stubs send, and ReadDocument's reply as its
// stub reads it (raising as the stub does); for the tests that pin bytes.
TIV_CMN_EXPORT lumora::RpcWriter IndexZBDocumentRequest(const OBJECT_HANDLE* handle,
                                                        const uint8_t* attributes,
                                                        int32_t attribute_size, int32_t doc_time,
                                                        int32_t text_size);
TIV_CMN_EXPORT lumora::RpcWriter ReadDocumentRequest(const OBJECT_HANDLE* handle, int32_t maximum);
TIV_CMN_EXPORT int32_t ReadDocumentReply(std::string_view reply, uint8_t* block, int32_t maximum,
                                         int32_t* delivered);

// --- Server stubs ----------------------------------------------------------

// The bar agent's manager procedure. `handle` and `attributes` live for the
// call only.
struct AgentIndexManager {
  int32_t (*IndexZBDocument)(const OBJECT_HANDLE* handle, const uint8_t* attributes,
                             uint32_t attribute_size, int32_t doc_time, int32_t text_size);
};

// The toolbar program's manager procedures. ReadDocument's block holds
// `maximum` bytes; the stub sends its first *delivered bytes.
struct HubCallbackManager {
  int32_t (*ReadDocument)(const OBJECT_HANDLE* handle, uint8_t* block, uint32_t maximum,
                          int32_t* delivered);
  int32_t (*ObjectIndexStatus)(const OBJECT_HANDLE* handle, int32_t status);
  void (*SetHubLogFlag)(int32_t flag);
};

// Interfaces to register with a server; `manager` must outlive the
// registration.
TIV_CMN_EXPORT RpcInterface AgentIndexServerIf(const AgentIndexManager* manager);
TIV_CMN_EXPORT RpcInterface HubCallbackServerIf(const HubCallbackManager* manager);

}  // namespace lumora::zb
