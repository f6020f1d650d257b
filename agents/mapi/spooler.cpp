// The session's spooler (see spooler.h).
#include "agents/mapi/spooler.h"

#include "platform/kernel/process.h"

namespace mapi {

PropList SpoolerRow() {
  return {LongProp(PR_RESOURCE_TYPE, MAPI_SPOOLER), TextProp(PR_ENTRYID, kSpoolerEntryId),
          TextProp(PR_DISPLAY_NAME, "Spooler"), LongProp(PR_OBJECT_TYPE, MAPI_STATUS)};
}

Spooler::Spooler(std::vector<std::shared_ptr<const StoreConfig>> stores)
    : stores_(std::move(stores)), props_(SpoolerRow()) {}

HRESULT Spooler::FlushQueues(ULONG ui_param, ULONG cb_target, const BYTE* target, ULONG flags) {
  HRESULT result = S_OK;
  for (const auto& store : stores_) {
    StoreBackend& backend = *store->backend;
    std::optional<std::string> outbox = backend.SpecialFolder("Outbox");
    if (!outbox) continue;
    for (const std::string& unique : backend.Messages(*outbox)) {
      std::shared_ptr<const MessageData> message = backend.LoadMessage(*outbox, unique);
      if (!message || message->rfc822.empty()) continue;
      std::string error;
      const std::optional<int> code = lumora::RunWithInput(
          {"sendmail", "-t", "-oi"}, message->rfc822, kTransportTimeoutMs, &error);
      std::optional<std::string> sent;
      if (code == 0 && (sent = backend.SpecialFolder("Sent")) &&
          backend.MoveMessage(*outbox, unique, *sent)) {
        continue;
      }
      result = RPC_E_SERVERFAULT;
    }
  }
  return result;
}

}  // namespace mapi
