// The base of the bar's command objects; see CPCPlugIn.h.
#include "hub/commands/CPCPlugIn.h"

#include <cstring>
#include <mutex>
#include <string>

#include "applib/AOfflineWorkaroundReq.h"
#include "applib/ASearchService.h"
#include "common/reg_helpers.h"
#include "dispatcher/AUseDispatcher.h"
#include "hub/commands/CommandHost.h"
#include "hub/commands/search_url.h"
#include "hub/contentsource/CPCCSMgrHook1.h"
#include "hub/contentsource/mime_types.h"
#include "hub/contentsource/url_rules.h"
#include "hub/handover/hub_log.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/HookBar.h"
#include "platform/files/dir_walk.h"
#include "platform/shell/shell_open.h"
#include "platform/text_case.h"
#include "platform/windows/window.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr char kLogSource[] = "PCPlugIn";

// Process-wide offline handling state; the bar's thread and tests only.
std::mutex g_offline_mu;
int g_offline_file = -1;  // -1: not read yet
bool g_offline_notice = true;
CPCPlugIn::OfflineHooks g_offline_hooks;

bool HasPrefixNoCase(const CString& text, const char* prefix) {
  return text.Left(static_cast<int>(strlen(prefix))).CompareNoCase(prefix) == 0;
}

bool EndsWithNoCase(const std::string& text, const char* suffix) {
  const size_t n = strlen(suffix);
  return text.size() >= n &&
         lumora::AsciiEqualNoCase(std::string_view(text).substr(text.size() - n), suffix);
}

// Only web pages and plain existing files are handed to a browser or the
// shell: never a program, a desktop entry (which names a program to run), a
// script URL or a bare command text.
bool IsOpenableURL(const CString& url) {
  if (HasPrefixNoCase(url, "http://") || HasPrefixNoCase(url, "https://")) return true;
  if (!HasPrefixNoCase(url, "file://")) return false;
  const std::string path(static_cast<const char*>(FileURLToPath(url)));
  const auto status = path.empty() ? std::nullopt : lumora::StatFile(path);
  if (!status || status->kind != lumora::EntryKind::kFile || (status->permissions & 0111) != 0) {
    return false;
  }
  return !EndsWithNoCase(path, ".desktop");
}

// Whether the search space `id` is a local service of the search tree.
bool IsLocalService(int32_t id) {
  if (id < 0) return false;
  AUseDispatcher dispatcher;
  auto* tree = const_cast<AFolderTree*>(dispatcher.GetScopeTree());
  if (tree == nullptr) return false;
  auto* service = dynamic_cast<ASearchService*>(tree->FindIndex(static_cast<uint32_t>(id)));
  return service != nullptr && service->Type() == kServiceLocal;
}

}  // namespace

CPCPlugIn::~CPCPlugIn() {
  if (attached_ != 0) DetachFromManager();
}

bool CPCPlugIn::Go(HWND window) {
  window_ = window;
  return true;
}

ULONG CPCPlugIn::OnContent(LONG, IContent* content) {
  return content != nullptr ? content->Release() : 0;
}

void CPCPlugIn::Attach(IContentSourceMgr*) {}

void CPCPlugIn::Detach(IContentSourceMgr*) {}

IContentSourceMgr* CPCPlugIn::Manager() {
  IHook* hook = CommandsHost().GetHook();
  if (hook == nullptr) return nullptr;
  void* mgr = nullptr;
  if (FAILED(hook->QueryInterface(IID_IContentSourceMgr, &mgr))) return nullptr;
  return static_cast<IContentSourceMgr*>(mgr);
}

void CPCPlugIn::AttachToManager() {
  if (attached_ != 0) return;
  IContentSourceMgr* mgr = Manager();
  if (mgr == nullptr) return;
  Attach(mgr);
  mgr->Release();
  attached_ = 1;
}

void CPCPlugIn::DetachFromManager() {
  if (attached_ == 0) return;
  IContentSourceMgr* mgr = Manager();
  if (mgr != nullptr) {
    Detach(mgr);
    mgr->Release();
  }
  attached_ = 0;
}

bool CPCPlugIn::SetSearchSettings(int32_t server_port, int32_t search_space_id,
                                  const CString& language) {
  server_port_ = server_port;
  search_space_id_ = search_space_id;
  language_ = language;
  return true;
}

IContentSourceCtlr* CPCPlugIn::GetController() {
  if (window_ == 0) return nullptr;
  IHook* hook = CommandsHost().GetHook();
  if (hook == nullptr) return nullptr;
  CPCCSMgrHook1 holder(hook);
  IContentSourceCtlr* controller = nullptr;
  if (!holder.Resolve(window_, &controller)) return nullptr;
  return controller;
}

IContent* CPCPlugIn::GetCurrentContent() {
  IContentSourceCtlr* controller = GetController();
  if (controller == nullptr) return nullptr;
  IContent* content = nullptr;
  if (FAILED(controller->GetContent(&content))) content = nullptr;
  controller->Release();
  return content;
}

bool CPCPlugIn::GetPageFile(CString& path) {
  path.Empty();
  IContent* content = GetCurrentContent();
  if (content == nullptr) return false;
  BSTR file = nullptr;
  const bool ok = SUCCEEDED(content->GetContentsFile(&file));
  if (ok) path = file != nullptr ? file : "";
  SysFreeString(file);
  content->Release();
  return ok;
}

bool CPCPlugIn::GetPageKind(LONG* kind) {
  IContent* content = GetCurrentContent();
  if (content == nullptr) return false;
  LONG k = 0;
  const bool ok = SUCCEEDED(content->GetContentType(&k));
  content->Release();
  if (ok && kind != nullptr) *kind = k;
  return ok;
}

bool CPCPlugIn::GetPageURL(CString& url) {
  url.Empty();
  IContent* content = GetCurrentContent();
  if (content == nullptr) return false;
  BSTR text = nullptr;
  if (SUCCEEDED(content->GetContentURL(&text)) && text != nullptr) url = text;
  SysFreeString(text);
  content->Release();
  CString document;
  if (GetDocumentURLFromResultURL(url, &document)) url = document;
  return true;
}

bool CPCPlugIn::OpenQuery(const CString& text, bool search, bool refine) {
  return OpenSearchURL(false, text, CString(), CString(), CString(), search, refine, false);
}

bool CPCPlugIn::OpenSearchURL(bool advanced, const CString& query,
                              const CString& boolean_expression, const CString& from_date,
                              const CString& to_date, bool search, bool refine, bool offline) {
  SearchURLRequest request;
  request.advanced = advanced;
  request.query = query;
  request.boolean_expression = boolean_expression;
  request.from_date = from_date;
  request.to_date = to_date;
  request.search = search;
  request.refine = refine;
  request.offline = offline;
  request.server_port = server_port_;
  request.search_space_id = search_space_id_;
  request.language = language_;
  if (server_port_ >= 0 && !offline && search_space_id_ >= 0) {
    request.local_service = IsLocalService(search_space_id_);
    if (request.local_service)
      request.default_page_file = AUseDispatcher::DefaultPageFilename().c_str();
  }
  CString url;
  switch (BuildSearchURL(
      request, [this](const CString& u) { return OfflineURL(u); }, url)) {
    case SearchURLResult::kOpen:
      return OpenURL(url);
    case SearchURLResult::kNothing:
      return true;
    case SearchURLResult::kTooLong:
    case SearchURLResult::kNoEngine:
      break;
  }
  return false;
}

bool CPCPlugIn::OpenURL(const CString& url) {
  if (!IsOpenableURL(url)) {
    HubLog(kLogSource, __LINE__, "Refused to open %s", static_cast<const char*>(url));
    return false;
  }
  IContentSourceCtlr* controller = GetController();
  if (controller == nullptr) return lumora::ShellOpen(static_cast<const char*>(url));
  const bool new_window = gZBConfigInfoData.GetDisplay() != 0;
  if (!new_window && IsWindow(window_) && IsIconic(window_)) ShowWindow(window_, SW_SHOWNORMAL);
  BSTR text = SysAllocString(url);
  const HRESULT hr = controller->OpenURL(text, new_window ? 2 : 0);
  SysFreeString(text);
  controller->Release();
  if (new_window) {
    CPCHookManager* hooks = CommandsHost().GetHookManager();
    if (hooks != nullptr && hooks->GetBar() != nullptr) hooks->GetBar()->AttachToBrowser(window_);
  }
  return SUCCEEDED(hr);
}

CString CPCPlugIn::OfflineURL(const CString& url) {
  OfflineHooks hooks;
  bool offline_file = false;
  {
    std::lock_guard<std::mutex> lock(g_offline_mu);
    if (g_offline_file < 0) {
      uint32_t disable = 0;
      const bool read = GetRegValue(kZentabarKey, "DisableOfflineFile", &disable) != 0;
      g_offline_file = (!read || disable == 0) ? 1 : 0;
    }
    offline_file = g_offline_file == 1;
    hooks = g_offline_hooks;
  }
  AOfflineWorkaroundReq workaround(offline_file);
  if (!workaround.IsRequired()) return url;
  if (offline_file) {
    CString file;
    if (!hooks.run_query_file || !CommandsHost().NewTempFileName(file)) return url;
    if (hooks.run_query_file(url, file)) return "file://" + file;
    return url;
  }
  bool notice = false;
  {
    std::lock_guard<std::mutex> lock(g_offline_mu);
    notice = g_offline_notice;
  }
  if (!notice || !hooks.show_notice) return url;
  bool dont_show = false;
  const int left = hooks.show_notice(&dont_show);
  if (dont_show) {
    std::lock_guard<std::mutex> lock(g_offline_mu);
    g_offline_notice = false;
  }
  return left == 1 ? CString() : url;
}

void CPCPlugIn::SetOfflineHooks(OfflineHooks hooks) {
  std::lock_guard<std::mutex> lock(g_offline_mu);
  g_offline_hooks = std::move(hooks);
}

void CPCPlugIn::ResetOfflineState() {
  std::lock_guard<std::mutex> lock(g_offline_mu);
  g_offline_file = -1;
  g_offline_notice = true;
}
