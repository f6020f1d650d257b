// The DDE object of one remote-control driver; see CDDEObject.h.
#include "hub/dde/CDDEObject.h"

#include <algorithm>

#include "hub/dde/CDDEConversation.h"
#include "hub/dde/dde_instance.h"
#include "hub/dde/dde_topics.h"

namespace {

// Process-wide, on the DDE thread only.
std::vector<CDDEObject*> g_objects;
uint32_t g_name_counter = 0;

bool IsExplorer(LONG kind) { return kind == 4 || kind == 5; }

}  // namespace

CDDEObject::CDDEObject(DdeHost* host, LONG browser_kind) : host_(host), kind_(browser_kind) {
  const bool navigator = kind_ >= 1 && kind_ <= 3;
  const char* browser = navigator ? "NETSCAPE" : (IsExplorer(kind_) ? "iexplore" : "");
  service_name_ = "NSTEST" + std::to_string(++g_name_counter);
  g_objects.push_back(this);
  const DWORD inst = g_dde_instance;
  if (g_objects.size() == 1) {
    MakeDdeTopics(inst);
  }
  browser_hsz_ = DdeCreateStringHandle(inst, browser, CP_WINANSI);
  service_hsz_ = DdeCreateStringHandle(inst, service_name_.c_str(), CP_WINANSI);
  DdeNameService(inst, service_hsz_, nullptr, DNS_REGISTER);
}

CDDEObject::~CDDEObject() {
  DisconnectAll(TRUE);
  g_objects.erase(std::remove(g_objects.begin(), g_objects.end(), this), g_objects.end());
  const DWORD inst = g_dde_instance;
  DdeNameService(inst, service_hsz_, nullptr, DNS_UNREGISTER);
  DdeFreeStringHandle(inst, service_hsz_);
  DdeFreeStringHandle(inst, browser_hsz_);
  if (g_objects.empty()) {
    FreeDdeTopics(inst);
  }
}

CDDEObject* CDDEObject::FindByServiceName(HSZ name) {
  char text[256];
  DdeQueryString(g_dde_instance, name, text, sizeof(text), CP_WINANSI);
  for (CDDEObject* o : g_objects) {
    if (o->service_name_ == text) return o;
  }
  return nullptr;
}

void CDDEObject::RemoveConversation(CDDEConversation* c) {
  conversations_.erase(std::remove(conversations_.begin(), conversations_.end(), c),
                       conversations_.end());
}

void CDDEObject::DisconnectAll(BOOL release) {
  // A copy: a released conversation leaves the list.
  const std::vector<CDDEConversation*> all = conversations_;
  for (CDDEConversation* c : all) c->Disconnect(release);
}

CDDEConversation* CDDEObject::Connect(int topic) {
  const DWORD inst = g_dde_instance;
  HCONV conv = DdeConnect(inst, browser_hsz_, DdeTopicHandle(topic), nullptr);
  last_error_ = DdeGetLastError(inst);
  if (conv == nullptr) {
    if (last_error_ == 0) last_error_ = DMLERR_NO_CONV_ESTABLISHED;
    return nullptr;
  }
  return new CDDEConversation(this, conv);
}

HSZ CDDEObject::MakeItem(const char* format, const std::vector<DdeArg>& values) {
  const std::string text = EncodeDdeArgs(format, values, HexItems());
  last_error_ = 0;
  return DdeCreateStringHandle(g_dde_instance, text.c_str(), CP_WINANSI);
}

std::vector<uint32_t> CDDEObject::ListWindows() {
  std::vector<uint32_t> ids;
  CDDEConversation* c = Connect(kTopicListWindows);
  if (c == nullptr) return ids;
  HDDEDATA data = c->ClientRequest(MakeItem("CS", {"WWW_ListWindows"}));
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  if (bytes != nullptr)
    ids = DdeWindowList(std::string_view(reinterpret_cast<const char*>(bytes), size));
  DdeUnaccessData(data);
  DdeFreeDataHandle(data);
  c->Disconnect(TRUE);
  return ids;
}

namespace {

// A reply's text; "" without data. Frees the handle.
std::string ReplyText(HDDEDATA data) {
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  std::string text;
  if (bytes != nullptr)
    text = DdeReplyText(std::string_view(reinterpret_cast<const char*>(bytes), size));
  DdeUnaccessData(data);
  DdeFreeDataHandle(data);
  return text;
}

uint32_t ReplyDW(HDDEDATA data) {
  DWORD size = 0;
  const BYTE* bytes = DdeAccessData(data, &size);
  uint32_t v = 0;
  if (bytes != nullptr)
    v = DdeReplyDW(std::string_view(reinterpret_cast<const char*>(bytes), size));
  DdeUnaccessData(data);
  DdeFreeDataHandle(data);
  return v;
}

const char* Missing(const char* text) { return text != nullptr && *text != '\0' ? text : nullptr; }

}  // namespace

void CDDEObject::GetWindowInfo(uint32_t window, DdeWindowInfo* info) {
  info->url.Empty();
  info->title.Empty();
  info->extra.Empty();
  CDDEConversation* c = Connect(kTopicGetWindowInfo);
  if (c == nullptr) return;
  HDDEDATA data = c->ClientRequest(MakeItem("DW", {window}));
  if (data != nullptr) {
    const std::string text = ReplyText(data);
    info->url = DdeArgQCS(text, 1).c_str();
    info->title = DdeArgQCS(text, 2).c_str();
  }
  c->Disconnect(TRUE);
}

uint32_t CDDEObject::OpenURL(const char* url, const char* file, uint32_t window, uint32_t flags,
                             const char* form_data, const char* mime_type,
                             const char* progress_server) {
  CDDEConversation* c = Connect(kTopicOpenURL);
  if (c == nullptr) return 0;
  HDDEDATA data = c->ClientRequest(MakeItem(
      "QCS,QCS,DW,DW,QCS,QCS,CS", {Missing(url), Missing(file), window, flags, Missing(form_data),
                                   Missing(mime_type), Missing(progress_server)}));
  const uint32_t answer = data != nullptr ? ReplyDW(data) : 0;
  c->Disconnect(TRUE);
  return answer;
}

void CDDEObject::Echo(int topic, const char* name) {
  CDDEConversation* c = Connect(topic);
  if (c == nullptr) return;
  HSZ item = MakeItem("QCS", {name});
  HDDEDATA data = IsExplorer(kind_) ? c->ClientRequest(item) : c->ClientPoke(item);
  DdeFreeDataHandle(data);
  c->Disconnect(TRUE);
}

void CDDEObject::RegisterURLEcho(const char* name) { Echo(kTopicRegisterURLEcho, name); }

void CDDEObject::UnRegisterURLEcho(const char* name) { Echo(kTopicUnRegisterURLEcho, name); }

void CDDEObject::DeliverURLEcho(const std::string& url, const std::string& mime_type) {
  if (host_ != nullptr) host_->DeliverURLEcho(kind_, url, mime_type);
}
