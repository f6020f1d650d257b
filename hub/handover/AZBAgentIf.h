// AZBAgentIf: the toolbar program's RPC link with the bar agent. It serves
// ZentaHubIndexCallback (the agent reads a page's text block by block,
// reports the end of its indexing and sets gHubLogFlag) and calls the
// agent's ZBAgentIndex (IndexZBDocument announces a page). Wire form and
// the checks made on every request: common/zb_wire.h, common/zb_stubs.h.
//
// The server starts in the constructor, so that it listens before any page
// is announced; the client starts with the first announcement, after the
// server is ready (waited for at most the server wait). A call that raises
// is made once more on a restarted client (foundry/RpcClientLink.h).
//
// One link exists per process: the server procedures reach it, and through
// its owner the document list, by a process-wide pointer.
//
// Threads: IndexDocument and the client run on the user-interface thread
// only; the server procedures run on up to 20 call threads.
#pragma once

#include <cstdint>
#include <memory>

#include "common/agent_contract.h"
#include "foundry/ARpcServer.h"
#include "foundry/RpcClientLink.h"
#include "hub/handover/handed_pages.h"
#include "platform/mfc/CObject.h"
#include "platform/rpc/rpc.h"
#include "platform/rpc/rpc_runtime.h"

// Message texts of the link (string table ids).
constexpr int kStrWebDocNotIndexed = 61446;
constexpr int kStrLinkSetupFailed = 61447;
const char* HandoverString(int id);

class AZBAgentIf : public CObject {
 public:
  // Starts the server on `runtime` (a runtime of the link's own when null);
  // a failure is logged and shown, and the program goes on without it.
  explicit AZBAgentIf(HandedPages* owner, lumora::RpcRuntime* runtime = nullptr);
  // Ends the server, waiting for the calls in progress when the runtime is
  // the link's own, then the client.
  ~AZBAgentIf() override;
  AZBAgentIf(const AZBAgentIf&) = delete;
  AZBAgentIf& operator=(const AZBAgentIf&) = delete;

  bool StartServer();

  // Announces a page: 1 when the agent took it, 0 when it refused it or the
  // link failed (the user is told of a failed link).
  int IndexDocument(const OBJECT_HANDLE* key, const unsigned char* record, uint32_t record_length,
                    uint32_t time, uint32_t text_length);

  HandedPages* Owner() const { return owner_; }
  bool ServerStarted() const { return server_->isStarted() != 0; }

  // The wait for the server before a client starts (10,000 ms).
  static void SetServerWait(unsigned ms);

 private:
  HandedPages* owner_;
  std::unique_ptr<lumora::LocalRpcRuntime> own_runtime_;  // outlives link_ and server_
  lumora::RpcRuntime* runtime_;
  RpcInterface iface_;
  std::unique_ptr<RpcClientLink> link_;
  std::unique_ptr<ARpcServer> server_;
};
