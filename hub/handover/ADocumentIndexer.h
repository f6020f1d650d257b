// ADocumentIndexer: the pages handed over to the bar agent and not yet
// finished, and IndexThis, which parses a page, lists it and announces it.
//
// A page stays listed until the agent reports the end of its indexing
// (ObjectIndexStatus), its announcement fails, or it has seen no call from
// the agent for kIdleLimitMs: such a page is dropped at the next hand-over,
// so that a page whose outcome never came can be handed over again.
//
// Locking: mu_ guards the list and each listed page's read position; it is
// held across a block's copy, so that a page is never freed mid-read. It is
// never held across an RPC.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "common/agent_contract.h"
#include "hub/handover/ADocument.h"
#include "hub/handover/handed_pages.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/rpc/rpc_runtime.h"

class AZBAgentIf;

class ADocumentIndexer : public CObject, public HandedPages {
 public:
  static constexpr uint64_t kIdleLimitMs = 10 * 60 * 1000;

  // Starts the link's RPC server (on `runtime`, or a runtime of its own).
  explicit ADocumentIndexer(lumora::RpcRuntime* runtime = nullptr);
  ~ADocumentIndexer() override;
  ADocumentIndexer(const ADocumentIndexer&) = delete;
  ADocumentIndexer& operator=(const ADocumentIndexer&) = delete;

  // 1 when the page was handed over now or is listed already, 0 when it
  // could not be parsed or the agent did not take it. *size: the page's
  // bytes in, its plain text's length out.
  int IndexThis(const CString& url, const unsigned char* page, uint32_t* size, uint32_t time);

  bool RemoveDocFromList(const OBJECT_HANDLE* key) override;
  int ReadDocumentBlock(const OBJECT_HANDLE* key, unsigned char* block, uint32_t block_size,
                        uint32_t* bytes_read) override;

  AZBAgentIf* AgentIf() const { return agent_if_.get(); }
  // Whether a page with this URL's key is listed.
  bool IsListed(const CString& url) const;

 private:
  struct Listed {
    std::unique_ptr<ADocument> doc;
    uint64_t last_call_ms;  // listing, or the agent's last read
  };
  // REQUIRES: mu_ held.
  void DropIdle();
  std::list<Listed>::iterator Find(const OBJECT_HANDLE* key);

  std::list<Listed> docs_;  // guarded by mu_
  mutable std::mutex mu_;
  std::unique_ptr<AZBAgentIf> agent_if_;
};
