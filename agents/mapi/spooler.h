// The spooler of a session: the one row of its status table
// (PR_RESOURCE_TYPE MAPI_SPOOLER, entry id kSpoolerEntryId) and the status
// object that row opens. FlushQueues hands every message in the "Outbox"
// of each of the session's stores that can write to the system's mail
// transport, `sendmail -t -oi` found on PATH, with the message's bytes as
// its input: the message's own To, Cc and Bcc headers decide where it
// goes, and a line of one "." does not end it. A message the transport
// took (exit code 0) moves to "Sent"; one it did not take stays in the
// outbox, and the flush fails with RPC_E_SERVERFAULT (a missing transport
// too), so the submitter can take it back (IMsgStore::AbortSubmit).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "agents/mapi/mapi_objects.h"
#include "agents/mapi/profiles.h"

namespace mapi {

// Bytes that no store's entry id can be (those start with four zero bytes).
constexpr std::string_view kSpoolerEntryId = "LumoraSpooler";

// The longest a transport may take over one message.
constexpr DWORD kTransportTimeoutMs = 120000;

class Spooler final : public PropObject<IMAPIStatus> {
 public:
  explicit Spooler(std::vector<std::shared_ptr<const StoreConfig>> stores);
  HRESULT FlushQueues(ULONG ui_param, ULONG cb_target, const BYTE* target, ULONG flags) override;

 private:
  PropView Props() const override { return props_; }
  const std::vector<std::shared_ptr<const StoreConfig>> stores_;
  const PropList props_;
};

// The status table's rows.
PropList SpoolerRow();

}  // namespace mapi
