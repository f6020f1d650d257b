// The application's start and end and its thread's loop: what the
// program runs, beside the accessors every part of the program uses.
#include "hub/CZentaHubApp.h"

#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "hub/AQueryFile.h"
#include "hub/CSplashWnd.h"
#include "hub/bar/ADlgOffline.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CPIFindSimilar.h"
#include "hub/commands/CPIIndex.h"
#include "hub/commands/CPIProfile.h"
#include "hub/commands/CPIReferring.h"
#include "hub/commands/CPISearch.h"
#include "hub/commands/CPISiteURLs.h"
#include "hub/commands/CPIZentaBar.h"
#include "hub/commands/CommandHost.h"
#include "hub/contentsource/class_table.h"
#include "hub/dde/CDDEService.h"
#include "hub/handover/hub_log.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/HookBar.h"
#include "hub/summary/CPISummarize.h"
#include "platform/kernel/sync.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/hook/browser_identify.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

constexpr char kLogSource[] = "CZentaHubApp";
constexpr char kDdeOptionsKey[] = "Software\\KorvaneSystems\\ZentaHub\\DDE Options";
constexpr UINT kContentUrlMessage = 0x0400 + 692;  // WM_USER+692

UINT ContentReadyMessage() {
  static const UINT message = RegisterWindowMessage("D29416E6-B604-11d1-8F10-006008031BCE");
  return message;
}

}  // namespace

std::unique_ptr<CPCPlugIn> CZentaHubApp::MakePlugIn(int slot) {
  switch (slot) {
    case 0:
      return std::make_unique<CPIIndex>();
    case 1:
      return std::make_unique<CPIProfile>();
    case 2:
      return std::make_unique<CPISearch>();
    case 3:
      return std::make_unique<CPIReferring>();
    case 4:
      return std::make_unique<CPISiteURLs>();
    case 5:
      return std::make_unique<CPISummarize>();
    case 6:
      return std::make_unique<CPIFindSimilar>();
    case 7:
      return std::make_unique<CPIZentaBar>();
    default:
      return nullptr;
  }
}

CPCPlugIn::OfflineHooks CZentaHubApp::OfflineHooks() {
  CPCPlugIn::OfflineHooks hooks;
  hooks.run_query_file = [](const CString& url, const CString& file) {
    return RunQueryFile(file, url);
  };
  hooks.show_notice = [](bool* dont_show) {
    ADlgOffline notice;
    notice.DoModal();
    *dont_show = notice.dont_show() != 0;
    return notice.help_shown() ? 1 : 0;
  };
  return hooks;
}

void CZentaHubApp::ConnectPlugIns(CDlgZentaBar* bar) {
  if (auto* referring = dynamic_cast<CPIReferring*>(GetPlugIn(3))) referring->SetCommandBar(bar);
  if (auto* similar = dynamic_cast<CPIFindSimilar*>(GetPlugIn(6))) similar->SetCommandBar(bar);
  if (auto* own = dynamic_cast<CPIZentaBar*>(GetPlugIn(7))) {
    if (bar != nullptr) {
      own->SetBar(bar);
    } else if (bar_.get() != nullptr) {
      own->ReleaseBar(bar_.get());
    }
  }
}

bool CZentaHubApp::FindRunningInstance() {
  instance_guard_.reset(CreateMutex(nullptr, FALSE, kInstanceGuard));
  if (!instance_guard_) return false;
  const DWORD taken = WaitForSingleObject(instance_guard_.get(), 0);
  const bool live_instance = taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED;
  if (live_instance) instance_guard_.reset();
  const HWND other = FindWindow("#32770", kDisplayName);
  if (other != 0) {
    DWORD answer = 0;
    SendMessageTimeout(other, CDlgZentaBar::kProbe, 0, 0, SMTO_ABORTIFHUNG, kProbeTimeoutMs,
                       &answer);
    if (static_cast<LRESULT>(answer) == CDlgZentaBar::kIdentityWord) {
      // Its own thread brings it to the foreground; a minimised bar is
      // restored first.
      if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
      DWORD ignored = 0;
      SendMessageTimeout(other, CDlgZentaBar::kShowBar, 0, 0, SMTO_ABORTIFHUNG, kProbeTimeoutMs,
                         &ignored);
    }
    return false;
  }
  return !live_instance;
}

bool CZentaHubApp::CreateContentSourceMgr() {
  void* factory = nullptr;
  if (FAILED(GetClassObject(CLSID_CPCContentSourceMgr, 7, nullptr, IID_IClassFactory, &factory)) ||
      factory == nullptr) {
    return false;
  }
  void* made = nullptr;
  static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IHook, &made);
  static_cast<IClassFactory*>(factory)->Release();
  if (made == nullptr) return false;
  auto* hook = static_cast<IHook*>(made);
  void* manager = nullptr;
  if (FAILED(hook->QueryInterface(IID_IContentSourceMgr, &manager)) || manager == nullptr) {
    hook->Release();
    return false;
  }
  SetContentSourceMgr(hook, static_cast<IContentSourceMgr*>(manager));
  hook->Release();
  static_cast<IContentSourceMgr*>(manager)->Release();
  return true;
}

bool CZentaHubApp::InitInstance() {
  if (!FindRunningInstance()) return false;
  dde_service_.Own(std::make_unique<CDDEService>());
  uint32_t hex = 0;
  if (GetRegValue(HKEY_CURRENT_USER, kDdeOptionsKey, "Hex", &hex) != 0) dde_display_option_ = hex;
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(0);
  // Creation order 0, 1, 2, 3, 6, 4, 5, 7; slot 8 stays empty.
  for (int slot : {0, 1, 2, 3, 6, 4, 5, 7}) {
    plug_ins_[slot].Own(plug_in_factory_ ? plug_in_factory_(slot) : MakePlugIn(slot));
  }
  if (!CreateContentSourceMgr()) {
    HubLog(kLogSource, __LINE__, "No content-source manager");
    return false;
  }
  previous_app_name_ = app_name_;
  previous_help_file_path_ = help_file_path_;
  app_name_ = kDisplayName;
  help_file_path_ = GetHelpFilePath();
  hook_manager_.Own(std::make_unique<CPCHookManager>(hook_));
  hooks_removed_ = true;
  temp_namer_.Cleanup();
  CSplashWnd::HideSplashScreen();

  bar_.Own(std::make_unique<CDlgZentaBar>(&tivhook::IdentifyBrowserWindow, CommandsHost()));
  bar_created_ = true;
  CDlgZentaBar* bar = bar_.get();
  if (!bar->Create()) return false;
  bar_window_ = bar->GetSafeHwnd();
  if (!lumora::PublishWindow(bar_window_)) return false;
  ConnectPlugIns(bar);
  CPCPlugIn::SetOfflineHooks(OfflineHooks());
  bar->PlaceAtStart();
  InstallHooks();

  MSG msg;
  PeekMessage(&msg, 0, WM_USER, WM_USER, PM_NOREMOVE);
  if (!lumora::PublishThread()) return false;
  SetRegValue(kZentabarKey, kZBThreadIDValue, static_cast<uint32_t>(lumora::CurrentThreadId()));
  return true;
}

bool CZentaHubApp::OnThreadMessage(const MSG& msg) {
  if (msg.hwnd != 0) return false;
  if (msg.message == kZentaHubReloadSettings) {
    if (bar_.get() != nullptr) bar_.get()->ReloadSettings(msg.wParam, msg.lParam);
    return true;
  }
  if (msg.message == ContentReadyMessage()) {
    auto* content = static_cast<IContent*>(lumora::TakeParam(msg.lParam));
    if (content == nullptr) return true;
    if (content_source_mgr_ == nullptr) {
      content->Release();
      return true;
    }
    LONG kind = 0;
    content->GetContentType(&kind);
    content_source_mgr_->DeliverContent(kind, content);
    return true;
  }
  if (msg.message == kContentUrlMessage) {
    if (auto* content = static_cast<IContent*>(lumora::TakeParam(msg.lParam))) {
      BSTR url = nullptr;
      content->GetContentURL(&url);
      SysFreeString(url);
      content->Release();
    }
    return true;
  }
  return false;
}

int CZentaHubApp::Run() {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (OnThreadMessage(msg)) continue;
    if (bar_.get() != nullptr && bar_.get()->PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

bool CZentaHubApp::InstallHooks() {
  CPCHookManager* hooks = hook_manager_.get();
  if (!hooks_removed_ || hooks == nullptr || bar_.get() == nullptr) return false;
  if (!hooks->SetBar(bar_.get()->GetHookBar())) return false;
  hooks_removed_ = false;
  return true;
}

bool CZentaHubApp::RemoveHooks() {
  if (hooks_removed_ || hook_manager_.get() == nullptr) return false;
  if (!hook_manager_.get()->Uninstall()) return false;
  hooks_removed_ = true;
  return true;
}

int CZentaHubApp::ExitInstance() {
  if (!bar_created_) {
    // A start that ended before the bar: only what was made goes.
    DeletePlugIns();
    dde_service_.reset();
    ReleaseContentSourceMgr();
    return 0;
  }
  SetRegValue(kZentabarKey, kZBThreadIDValue, static_cast<uint32_t>(0));
  RemoveHooks();
  ConnectPlugIns(nullptr);
  CPCPlugIn::SetOfflineHooks({});
  DeletePlugIns();
  bar_.reset();
  bar_window_ = 0;
  hook_manager_.reset();
  ReleaseContentSourceMgr();
  dde_service_.reset();
  app_name_ = previous_app_name_;
  help_file_path_ = previous_help_file_path_;
  bar_created_ = false;
  return 0;
}
