#include "hub/handover/AZBAgentIf.h"

#include <atomic>

#include "common/TIVLog.h"
#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "hub/handover/ADocumentIndexer.h"
#include "hub/hub_log.h"
#include "platform/clock.h"
#include "platform/message_box.h"

#define LINK_LOG(...) HubLog("ZBAgntIf", __LINE__, __VA_ARGS__)
// Written whatever gHubLogFlag says.
#define LINK_LOG_ALWAYS(...) TIVLog(0, "ZBAgntIf", __LINE__, __VA_ARGS__)

namespace {

std::atomic<unsigned> g_server_wait_ms{10000};

// The process's link, for the server procedures.
std::atomic<AZBAgentIf*> g_link{nullptr};

const auto* Protseq() { return reinterpret_cast<const unsigned char*>("ncalrpc"); }

void Box(int id, UINT icon) { MessageBox(0, HandoverString(id), "Lumora Trovix", MB_OK | icon); }

int32_t ServeReadDocument(const OBJECT_HANDLE* key, uint8_t* block, uint32_t maximum,
                          int32_t* delivered) {
  AZBAgentIf* link = g_link.load();
  uint32_t n = 0;
  const int rc =
      link != nullptr ? link->Owner()->ReadDocumentBlock(key, block, maximum, &n) : kDocTextEnded;
  *delivered = static_cast<int32_t>(n);
  return rc;
}

int32_t ServeObjectIndexStatus(const OBJECT_HANDLE* key, int32_t status) {
  LINK_LOG("ObjectIndexStatus called with status %d.", static_cast<int>(status));
  if (AZBAgentIf* link = g_link.load()) link->Owner()->RemoveDocFromList(key);
  return 0;
}

void ServeSetHubLogFlag(int32_t flag) { gHubLogFlag = flag; }

const lumora::zb::HubCallbackManager kManager = {ServeReadDocument, ServeObjectIndexStatus,
                                                 ServeSetHubLogFlag};

// An exception of a call, logged where it was caught.
struct CallRaised {};

}  // namespace

const char* HandoverString(int id) {
  switch (id) {
    case kStrWebDocNotIndexed:
      return "The web document could not be indexed.  Please restart Lumora Trovix if the "
             "problem persists.";
    case kStrLinkSetupFailed:
      return "Lumora Trovix had problems setting up Vizudeva Zedu.  Please restart Lumora "
             "Trovix if you require that functionality, or report the problem to Lumora support "
             "if it persists.";
  }
  return "";
}

void AZBAgentIf::SetServerWait(unsigned ms) { g_server_wait_ms = ms; }

AZBAgentIf::AZBAgentIf(ADocumentIndexer* owner, lumora::RpcRuntime* runtime)
    : owner_(owner),
      server_wait_ms_(g_server_wait_ms.load()),
      own_runtime_(runtime == nullptr ? std::make_unique<lumora::LocalRpcRuntime>() : nullptr),
      runtime_(runtime != nullptr ? runtime : own_runtime_.get()),
      iface_(lumora::zb::HubCallbackServerIf(&kManager)) {
  g_link = this;
  client_ = std::make_unique<ARpcClient>(Protseq(), &binding_, 0, nullptr, nullptr, nullptr,
                                         nullptr, runtime_);
  server_ = std::make_unique<ARpcServer>(Protseq(), &iface_, 0, 0, nullptr, 1,
                                         lumora::zb::kMaxCalls, nullptr, runtime_);
  StartServer();
}

AZBAgentIf::~AZBAgentIf() {
  server_.reset();
  client_.reset();
  // The link's own runtime waits for the calls in progress as it goes.
  own_runtime_.reset();
  AZBAgentIf* self = this;
  g_link.compare_exchange_strong(self, nullptr);
}

bool AZBAgentIf::StartServer() {
  const unsigned rc = server_->start();
  if (rc == 0 || rc == RPC_S_ALREADY_LISTENING) {
    std::lock_guard<std::mutex> l(ready_mu_);
    server_ready_ = true;
    ready_cv_.notify_all();
    return true;
  }
  LINK_LOG_ALWAYS("Error starting RPC server: %s", server_->getStatusString());
  Box(kStrLinkSetupFailed, MB_ICONEXCLAMATION);
  return false;
}

bool AZBAgentIf::StartClient() {
  if (client_started_) return false;
  {
    lumora::Clock* clock = lumora::GetClock();
    const uint64_t deadline = lumora::DeadlineAfter(server_wait_ms_);
    std::unique_lock<std::mutex> l(ready_mu_);
    while (!server_ready_ && clock->NowMs() < deadline) clock->WaitUntil(l, ready_cv_, deadline);
    if (!server_ready_) {
      LINK_LOG_ALWAYS("Timed out waiting for server.");
      return false;
    }
  }
  if (client_->start() != 0) {
    LINK_LOG_ALWAYS("Error starting RPC client: %s", client_->getStatusString());
    Box(kStrLinkSetupFailed, MB_ICONEXCLAMATION);
    return false;
  }
  client_started_ = true;
  return true;
}

bool AZBAgentIf::StopClient() {
  if (!client_started_) return true;
  if (client_->stop() != 0) {
    LINK_LOG_ALWAYS("Error stopping RPC client: %s", client_->getStatusString());
    return false;
  }
  client_started_ = false;
  return true;
}

int32_t AZBAgentIf::Announce(const OBJECT_HANDLE* key, const unsigned char* record,
                             uint32_t record_length, uint32_t time, uint32_t text_length) {
  try {
    return lumora::zb::IndexZBDocument(binding_, key, record, static_cast<int32_t>(record_length),
                                       static_cast<int32_t>(time),
                                       static_cast<int32_t>(text_length));
  } catch (const RpcException& e) {
    LINK_LOG_ALWAYS("Runtime RPC exception in IndexZBDocumentCFunc: %d (0x%lx)",
                    static_cast<int>(e.code()), static_cast<unsigned long>(e.code()));
  } catch (const std::exception&) {
    LINK_LOG_ALWAYS("Runtime RPC exception in IndexZBDocumentCFunc: %d (0x%lx)", 0, 0ul);
  }
  throw CallRaised{};
}

int AZBAgentIf::IndexDocument(const OBJECT_HANDLE* key, const unsigned char* record,
                              uint32_t record_length, uint32_t time, uint32_t text_length) {
  LINK_LOG("IndexDocument called");
  const unsigned long handle_size = static_cast<unsigned long>(key->size) + 4;
  if (!client_started_ && !StartClient()) {
    Box(kStrWebDocNotIndexed, 0);
    LINK_LOG("IndexDocument completed with code %d", 0);
    return 0;
  }
  int result = 0;
  try {
    result = Announce(key, record, record_length, time, text_length) == 0 ? 1 : 0;
    if (result == 0)
      LINK_LOG("Failed calling IndexZBDocument.  AttrSize: 0x%lx, Handle size: 0x%lx",
               static_cast<unsigned long>(record_length), handle_size);
  } catch (const CallRaised&) {
    LINK_LOG_ALWAYS("Runtime RPC exception.");
    LINK_LOG_ALWAYS("Failed calling IndexZBDocument.  AttrSize: 0x%lx, Handle size: 0x%lx",
                    static_cast<unsigned long>(record_length), handle_size);
    StopClient();
    if (!StartClient()) {
      // No repeat on a client that is not bound.
      Box(kStrWebDocNotIndexed, 0);
    } else {
      try {
        result = Announce(key, record, record_length, time, text_length) == 0 ? 1 : 0;
        if (result == 0)
          LINK_LOG("Failed calling IndexZBDocument.  AttrSize: 0x%lx, Handle size: 0x%lx",
                   static_cast<unsigned long>(record_length), handle_size);
      } catch (const CallRaised&) {
        LINK_LOG_ALWAYS("Runtime RPC exception.");
        LINK_LOG_ALWAYS("Failed calling IndexZBDocument.  AttrSize: 0x%lx, Handle size: 0x%lx",
                        static_cast<unsigned long>(record_length), handle_size);
        Box(kStrWebDocNotIndexed, 0);
        result = 0;
      }
    }
  }
  LINK_LOG("IndexDocument completed with code %d", result);
  return result;
}
