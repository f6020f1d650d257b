// The program's RPC link with the bar agent; see AZBAgentIf.h.
#include "hub/handover/AZBAgentIf.h"

#include <atomic>
#include <string>

#include "common/TIVLog.h"
#include "common/zb_stubs.h"
#include "common/zb_wire.h"
#include "hub/handover/ADocument.h"
#include "hub/handover/hub_log.h"
#include "platform/controls/message_box.h"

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

AZBAgentIf::AZBAgentIf(HandedPages* owner, lumora::RpcRuntime* runtime)
    : owner_(owner),
      own_runtime_(runtime == nullptr ? std::make_unique<lumora::LocalRpcRuntime>() : nullptr),
      runtime_(runtime != nullptr ? runtime : own_runtime_.get()),
      iface_(lumora::zb::HubCallbackServerIf(&kManager)),
      link_(std::make_unique<RpcClientLink>(
          runtime_, g_server_wait_ms.load(),
          [](const std::string& text) { LINK_LOG_ALWAYS("%s", text.c_str()); },
          [] { Box(kStrLinkSetupFailed, MB_ICONEXCLAMATION); })) {
  g_link = this;
  server_ = std::make_unique<ARpcServer>(Protseq(), &iface_, 0, 0, nullptr, 1,
                                         lumora::zb::kMaxCalls, nullptr, runtime_);
  StartServer();
}

AZBAgentIf::~AZBAgentIf() {
  server_.reset();
  link_.reset();
  // The link's own runtime waits for the calls in progress as it goes.
  own_runtime_.reset();
  AZBAgentIf* self = this;
  g_link.compare_exchange_strong(self, nullptr);
}

bool AZBAgentIf::StartServer() {
  const unsigned rc = server_->start();
  if (rc == 0 || rc == RPC_S_ALREADY_LISTENING) {
    link_->ServerReady();
    return true;
  }
  LINK_LOG_ALWAYS("Error starting RPC server: %s", server_->getStatusString());
  Box(kStrLinkSetupFailed, MB_ICONEXCLAMATION);
  return false;
}

int AZBAgentIf::IndexDocument(const OBJECT_HANDLE* key, const unsigned char* record,
                              uint32_t record_length, uint32_t time, uint32_t text_length) {
  LINK_LOG("IndexDocument called");
  int32_t answer = 0;
  const RpcClientLink::CallStatus status = link_->Call(
      [&](RPC_BINDING_HANDLE binding) {
        return lumora::zb::IndexZBDocument(
            binding, key, record, static_cast<int32_t>(record_length), static_cast<int32_t>(time),
            static_cast<int32_t>(text_length));
      },
      &answer);
  const int result = status == RpcClientLink::CallStatus::kDone && answer == 0 ? 1 : 0;
  if (status != RpcClientLink::CallStatus::kDone) Box(kStrWebDocNotIndexed, 0);
  if (result == 0 && status != RpcClientLink::CallStatus::kNoClient)
    LINK_LOG("Failed calling IndexZBDocument.  AttrSize: 0x%lx, Handle size: 0x%lx",
             static_cast<unsigned long>(record_length), static_cast<unsigned long>(key->size) + 4);
  LINK_LOG("IndexDocument completed with code %d", result);
  return result;
}
