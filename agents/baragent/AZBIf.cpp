#include "agents/baragent/AZBIf.h"

#include <atomic>
#include <exception>
#include <string>

#include "agents/baragent/AZBDocument.h"
#include "agents/baragent/zb_module.h"
#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "platform/controls/message_box.h"

namespace zba {

namespace {

std::atomic<unsigned> g_server_wait_ms{10000};

const auto* Protseq() { return reinterpret_cast<const unsigned char*>("ncalrpc"); }

// IndexZBDocument in a process that passed no indexer callback.
constexpr int32_t kNoIndexer = 1;

void Box(int string_id, UINT icon) {
  MessageBox(0, String(string_id), String(kStrDisplayName), MB_OK | icon);
}

// IndexZBDocument as the server procedure: the page is checked, copied and
// queued, then the indexer is asked to index it.
int32_t ServeIndexZBDocument(const OBJECT_HANDLE* handle, const uint8_t* attributes,
                             uint32_t attribute_size, int32_t doc_time, int32_t text_size) {
  // Checked in 64 bits before anything is sized by it.
  const int64_t size = text_size;
  if (size < 0 || size > lumora::zb::kMaxTextSize) return kPageRefused;
  IndexObjectProc index_object = M().index_object.load();
  if (index_object == nullptr) return kNoIndexer;
  AZBDocument* doc;
  try {
    doc = AZBDocument::Enqueue(std::make_unique<AZBDocument>(handle, attributes, attribute_size,
                                                             static_cast<uint32_t>(doc_time),
                                                             static_cast<uint32_t>(size)));
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  const int32_t rc = static_cast<int32_t>(index_object(M().agent_type.load(), doc->handle()));
  // A request the indexer did not take is never reported: the page goes.
  if (rc != 0) AZBDocument::Remove(handle);
  return rc;
}

const lumora::zb::AgentIndexManager kManager = {ServeIndexZBDocument};

}  // namespace

void AZBIf::SetServerWait(unsigned ms) { g_server_wait_ms = ms; }

AZBIf::AZBIf()
    : iface_(lumora::zb::AgentIndexServerIf(&kManager)),
      link_(std::make_unique<RpcClientLink>(
          &runtime_, g_server_wait_ms.load(),
          [](const std::string& text) { ZBA_LOG_ALWAYS("%s", text.c_str()); },
          [] { Box(kStrLinkFailed, MB_ICONEXCLAMATION); })) {
  server_ = std::make_unique<ARpcServer>(Protseq(), const_cast<RpcInterface*>(&iface_), 0, 0,
                                         nullptr, 1, lumora::zb::kMaxCalls, nullptr, &runtime_);
  StartServer();
}

AZBIf::~AZBIf() {
  // The server first: no call may arrive while the rest goes.
  server_.reset();
  link_.reset();
}

bool AZBIf::StartServer() {
  const unsigned rc = server_->start();
  if (rc == 0 || rc == RPC_S_ALREADY_LISTENING) {
    link_->ServerReady();
    return true;
  }
  ZBA_LOG_ALWAYS("Error starting RPC server: %s", server_->getStatusString());
  Box(kStrLinkFailed, MB_ICONEXCLAMATION);
  return false;
}

int32_t AZBIf::Guarded(const std::function<int32_t(RPC_BINDING_HANDLE)>& call) {
  int32_t result = 0;
  switch (link_->Call(call, &result)) {
    case RpcClientLink::CallStatus::kDone:
      return result;
    case RpcClientLink::CallStatus::kNoClient:
      Box(kStrNotIndexed, 0);
      return kLinkUnavailable;
    case RpcClientLink::CallStatus::kRestartFailed:
      Box(kStrNotIndexed, 0);
      return kRioCannotRead;
    case RpcClientLink::CallStatus::kFailedTwice:
      break;
  }
  return kRioCannotRead;
}

int32_t AZBIf::ReadDocument(const OBJECT_HANDLE* handle, uint8_t* dest, uint32_t maximum,
                            uint32_t* delivered) {
  *delivered = 0;
  return Guarded([&](RPC_BINDING_HANDLE binding) {
    int32_t got = 0;
    const int32_t rc =
        lumora::zb::ReadDocument(binding, handle, dest, static_cast<int32_t>(maximum), &got);
    *delivered = static_cast<uint32_t>(got);
    return rc;
  });
}

int32_t AZBIf::ObjectIndexStatus(const OBJECT_HANDLE* handle, uint32_t status) {
  ZBA_LOG("ObjectIndexStatus called (object handle size: 0x%lx).",
          static_cast<unsigned long>(handle->size));
  return Guarded([&](RPC_BINDING_HANDLE binding) {
    return lumora::zb::ObjectIndexStatus(binding, handle, static_cast<int32_t>(status));
  });
}

void AZBIf::SetHubLogFlag(int32_t flag) {
  Guarded([&](RPC_BINDING_HANDLE binding) {
    lumora::zb::SetHubLogFlag(binding, flag);
    return 0;
  });
}

}  // namespace zba
