#include "agents/baragent/AZBIf.h"

#include <atomic>
#include <chrono>
#include <exception>

#include "agents/baragent/AZBDocument.h"
#include "agents/baragent/zb_module.h"
#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "platform/message_box.h"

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
    doc = new AZBDocument(handle, attributes, attribute_size, static_cast<uint32_t>(doc_time),
                          static_cast<uint32_t>(size));
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  const int32_t rc = static_cast<int32_t>(index_object(M().agent_type.load(), doc->handle()));
  // A request the indexer did not take is never reported: the page goes.
  if (rc != 0) AZBDocument::Remove(handle);
  return rc;
}

const lumora::zb::AgentIndexManager kManager = {ServeIndexZBDocument};

// Raised by a guarded call after its failure was logged.
struct CallFailed {};

}  // namespace

void AZBIf::SetServerWait(unsigned ms) { g_server_wait_ms = ms; }

AZBIf::AZBIf() : iface_(lumora::zb::AgentIndexServerIf(&kManager)) {
  client_ = std::make_unique<ARpcClient>(Protseq(), &binding_, 0, nullptr, nullptr, nullptr,
                                         nullptr, &runtime_);
  server_ = std::make_unique<ARpcServer>(Protseq(), const_cast<RpcInterface*>(&iface_), 0, 0,
                                         nullptr, 1, lumora::zb::kMaxCalls, nullptr, &runtime_);
  StartServer();
}

AZBIf::~AZBIf() {
  // The server first: no call may arrive while the rest goes.
  server_.reset();
  std::lock_guard<std::mutex> l(call_mu_);
  client_.reset();
}

bool AZBIf::StartServer() {
  const unsigned rc = server_->start();
  if (rc == 0 || rc == RPC_S_ALREADY_LISTENING) {
    std::lock_guard<std::mutex> l(ready_mu_);
    server_ready_ = true;
    ready_cv_.notify_all();
    return true;
  }
  ZBA_LOG_ALWAYS("Error starting RPC server: %s", server_->getStatusString());
  Box(kStrLinkFailed, MB_ICONEXCLAMATION);
  return false;
}

bool AZBIf::StartClient() {
  if (client_started_) return true;
  {
    std::unique_lock<std::mutex> l(ready_mu_);
    if (!ready_cv_.wait_for(l, std::chrono::milliseconds(g_server_wait_ms.load()),
                            [this] { return server_ready_; })) {
      ZBA_LOG_ALWAYS("Timed out waiting for server.");
      return false;
    }
  }
  if (client_->start() != 0) {
    ZBA_LOG_ALWAYS("Error starting RPC client: %s", client_->getStatusString());
    Box(kStrLinkFailed, MB_ICONEXCLAMATION);
    return false;
  }
  client_started_ = true;
  return true;
}

bool AZBIf::StopClient() {
  if (!client_started_) return true;
  if (client_->stop() != 0) {
    ZBA_LOG_ALWAYS("Error stopping RPC client: %s", client_->getStatusString());
    return false;
  }
  client_started_ = false;
  return true;
}

template <typename Call>
int32_t AZBIf::Guarded(Call call) {
  std::lock_guard<std::mutex> l(call_mu_);
  if (!client_started_ && !StartClient()) {
    Box(kStrNotIndexed, 0);
    return kLinkUnavailable;
  }
  // Every failure of the call is logged with its code and becomes one kind.
  auto attempt = [&]() -> int32_t {
    try {
      return call(binding_);
    } catch (const RpcException& e) {
      ZBA_LOG_ALWAYS("Runtime RPC exception: %d (0x%lx)", static_cast<int>(e.code()),
                     static_cast<unsigned long>(e.code()));
    } catch (const std::exception&) {
      ZBA_LOG_ALWAYS("Runtime RPC exception: %d (0x%lx)", 0, 0ul);
    }
    throw CallFailed{};
  };
  try {
    return attempt();
  } catch (const CallFailed&) {
    ZBA_LOG_ALWAYS("Runtime RPC exception.");
  }
  StopClient();
  if (!StartClient()) {
    Box(kStrNotIndexed, 0);
    ZBA_LOG_ALWAYS("Runtime RPC exception.");
    return kLinkFailedTwice;
  }
  try {
    return attempt();
  } catch (const CallFailed&) {
    ZBA_LOG_ALWAYS("Runtime RPC exception.");
  }
  return kLinkFailedTwice;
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
