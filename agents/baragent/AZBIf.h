// AZBIf: the bar agent's RPC link with the toolbar program. It serves
// ZBAgentIndex (IndexZBDocument queues a page and asks the indexer to index
// it) and calls ZentaHubIndexCallback (ReadDocument, ObjectIndexStatus,
// SetHubLogFlag); wire form in common/zb_wire.h.
//
// The server runs on a runtime of its own, so that stopping it when the
// agent is unloaded stops no other server of the process (the indexer's
// search server listens in the same process).
//
// The client (foundry/RpcClientLink.h) starts on the first call that needs
// it, after the server is up (waited for at most the server wait). A call
// that raises is retried once on a restarted client; a second failure gives
// kRioCannotRead.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/agent_contract.h"
#include "foundry/ARpcServer.h"
#include "foundry/RpcClientLink.h"
#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_runtime.h"

namespace zba {

// Results of the link's own.
constexpr int32_t kLinkUnavailable = 246;
// IndexZBDocument: the announced text is negative or above the cap.
constexpr int32_t kPageRefused = 8;

class AZBIf {
 public:
  // Starts the server; a failure is logged and shown, and the agent goes on.
  AZBIf();
  virtual ~AZBIf();
  AZBIf(const AZBIf&) = delete;
  AZBIf& operator=(const AZBIf&) = delete;

  int32_t ReadDocument(const OBJECT_HANDLE* handle, uint8_t* dest, uint32_t maximum,
                       uint32_t* delivered);
  int32_t ObjectIndexStatus(const OBJECT_HANDLE* handle, uint32_t status);
  void SetHubLogFlag(int32_t flag);

  bool ServerStarted() const { return server_->isStarted() != 0; }

  // The wait for the server before a client starts (10,000 ms).
  static void SetServerWait(unsigned ms);

 private:
  bool StartServer();
  // The call's answer, or the link's own result when it could not be made.
  int32_t Guarded(const std::function<int32_t(RPC_BINDING_HANDLE)>& call);

  lumora::LocalRpcRuntime runtime_;
  RpcInterface iface_;
  std::unique_ptr<RpcClientLink> link_;
  std::unique_ptr<ARpcServer> server_;
};

}  // namespace zba
