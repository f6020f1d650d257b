// One counted DDE conversation; see CDDEConversation.h.
#include "hub/dde/CDDEConversation.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "applib/ATempFileNamer.h"
#include "hub/dde/dde_instance.h"
#include "hub/dde/dde_topics.h"

namespace {

constexpr DWORD kTransactionTimeoutMs = 5000;

// Process-wide, on the DDE thread only.
std::vector<CDDEConversation*> g_conversations;

std::string ItemText(HSZ item) {
  const DWORD inst = g_dde_instance;
  const DWORD n = DdeQueryString(inst, item, nullptr, 0, CP_WINANSI);
  std::string text(n, '\0');
  DdeQueryString(inst, item, text.data(), n + 1, CP_WINANSI);
  return text;
}

uint32_t Now32() {
  const time_t now = time(nullptr);
  return now < 0 ? 0 : (now > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(now));
}

HDDEDATA Ack() { return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(DDE_FACK)); }

}  // namespace

CDDEConversation::CDDEConversation(ConversationOwner* owner, HCONV conv)
    : disconnected_(conv == nullptr ? 1 : 0), conv_(conv), owner_(owner) {
  g_conversations.push_back(this);
  owner_->AddConversation(this);
}

CDDEConversation::~CDDEConversation() {
  g_conversations.erase(std::remove(g_conversations.begin(), g_conversations.end(), this),
                        g_conversations.end());
  owner_->RemoveConversation(this);
}

CDDEConversation* CDDEConversation::Find(HCONV conv) {
  for (CDDEConversation* c : g_conversations) {
    if (c->conv_ == conv) return c;
  }
  return nullptr;
}

LONG CDDEConversation::Release() {
  const LONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

void CDDEConversation::Disconnect(BOOL release) {
  if (!disconnected_) {
    DdeDisconnect(conv_);
    disconnected_ = 1;
  }
  if (release) Release();
}

HDDEDATA CDDEConversation::Transact(HSZ item, UINT type) {
  ConversationOwner* owner = owner_;
  const DWORD inst = g_dde_instance;
  AddRef();
  HDDEDATA data =
      DdeClientTransaction(nullptr, 0, conv_, item, CF_TEXT, type, kTransactionTimeoutMs, nullptr);
  const UINT error = DdeGetLastError(inst);
  if (error != 0) owner->set_last_error(error);
  Release();
  DdeFreeStringHandle(inst, item);
  return data;
}

HDDEDATA CDDEConversation::ClientRequest(HSZ item) { return Transact(item, XTYP_REQUEST); }

HDDEDATA CDDEConversation::ClientPoke(HSZ item) { return Transact(item, XTYP_POKE); }

HDDEDATA CDDEConversation::MakeReply(const char* format, const std::vector<DdeArg>& values) {
  const auto data = MakeDdeReplyData(format, values, owner_->HexItems());
  if (!data) return nullptr;
  return DdeCreateDataHandle(g_dde_instance, data->data(), static_cast<DWORD>(data->size()), 0,
                             nullptr, CF_TEXT, 0);
}

HDDEDATA CDDEConversation::Poke(HSZ topic, HSZ item, HDDEDATA /*data*/) {
  switch (DdeTopicIndex(topic)) {
    case kTopicURLEcho:
      return OnURLEcho(item);
    case kTopicViewDocFile:
      return OnViewDocFile(item);
    case kTopicWindowChange:
      return OnWindowChange(item);
    case kTopicEndProgress:
      return OnEndProgress(item);
    case kTopicSetProgressRange:
      return OnSetProgressRange(item);
    default:
      return nullptr;
  }
}

HDDEDATA CDDEConversation::Request(HSZ topic, HSZ item) {
  switch (DdeTopicIndex(topic)) {
    case kTopicAlert:
      return OnAlert(item);
    case kTopicBeginProgress:
      return OnBeginProgress(item);
    case kTopicMakingProgress:
      return OnMakingProgress(item);
    case kTopicOpenURL:
      return OnOpenURL(item);
    case kTopicQueryViewer:
      return OnQueryViewer(item);
    default:
      return nullptr;
  }
}

HDDEDATA CDDEConversation::OnURLEcho(HSZ item) {
  const std::string text = ItemText(item);
  owner_->DeliverURLEcho(DdeArgQCS(text, 1), DdeArgQCS(text, 2));
  return Ack();
}

HDDEDATA CDDEConversation::OnEndProgress(HSZ) { return Ack(); }
HDDEDATA CDDEConversation::OnSetProgressRange(HSZ) { return Ack(); }
HDDEDATA CDDEConversation::OnViewDocFile(HSZ) { return Ack(); }
HDDEDATA CDDEConversation::OnWindowChange(HSZ) { return Ack(); }

HDDEDATA CDDEConversation::OnAlert(HSZ) { return MakeReply("DW", {0u}); }
HDDEDATA CDDEConversation::OnBeginProgress(HSZ) { return MakeReply("DW", {Now32()}); }
HDDEDATA CDDEConversation::OnMakingProgress(HSZ) { return MakeReply("BL", {DdeArg::Bool(false)}); }
HDDEDATA CDDEConversation::OnOpenURL(HSZ) { return MakeReply("DW", {Now32()}); }

// A new file of the private temporary folder, never a predictable shared
// name; "\delme.nst" when none can be made.
HDDEDATA CDDEConversation::OnQueryViewer(HSZ) {
  ATempFileNamer namer(nullptr, "nstest", "tmp");
  CString path = namer.NewTempfile();
  const std::string name =
      path.IsEmpty() ? std::string("\\delme.nst") : std::string(static_cast<const char*>(path));
  return MakeReply("QCS", {name.c_str()});
}
