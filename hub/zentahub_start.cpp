// The application's start and end and its thread's loop: what the
// program runs, beside the accessors every part of the program uses.
#include "hub/CZentaHubApp.h"

#include "common/reg_helpers.h"
#include "hub/CSplashWnd.h"
#include "hub/bar/CDlgZentaBar.h"
#include "hub/commands/CPCPlugIn.h"
#include "hub/contentsource/class_table.h"
#include "hub/dde/CDDEService.h"
#include "hub/hooks/CPCHookManager.h"
#include "hub/hooks/HookBar.h"
#include "hub/hub_log.h"
#include "platform/desktop.h"
#include "platform/message_param.h"
#include "platform/sync.h"
#include "platform/window_endpoint.h"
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

// What the hook manager asks of the bar, answered by the bar window.
class ZentaBarHookLink : public HookBar {
 public:
  explicit ZentaBarHookLink(CPCWndZentaBar* bar) : bar_(bar) {}
  BOOL OnBrowserClosed(HWND window) override {
    bar_->OnBrowserClosed(window);
    return TRUE;
  }
  BOOL AttachToBrowser(HWND window) override { return bar_->AttachToBrowser(window); }
  BOOL PlaceElsewhere(HWND window, BOOL a, BOOL b) override {
    return bar_->PlaceElsewhere(window, a, b);
  }
  int GetThickness(int edge) override { return bar_->GetThickness(edge); }
  BOOL OnBrowserMinimized(HWND window) override {
    bar_->OnBrowserMinimized(window);
    return TRUE;
  }
  BOOL OnBrowserMoved(HWND window) override { return bar_->OnBrowserMoved(window); }
  BOOL OnBrowserRestored(HWND window) override {
    bar_->OnBrowserRestored(window);
    return TRUE;
  }
  BOOL OnBrowserMaximized(HWND window) override {
    bar_->OnBrowserMaximized(window);
    return TRUE;
  }
  BOOL OnBrowserShown(HWND window, BOOL shown) override {
    bar_->OnBrowserShown(window, shown);
    return TRUE;
  }
  HWND AttachedBrowser() const override { return bar_->GetAttachedBrowser(); }
  int Mode() const override { return bar_->GetMode(); }
  int Edge() const override { return bar_->GetEdge(); }

 private:
  CPCWndZentaBar* bar_;
};

bool CZentaHubApp::FindRunningInstance() {
  instance_guard_ = CreateMutex(nullptr, FALSE, kInstanceGuard);
  if (instance_guard_ == nullptr) return false;
  const DWORD taken = WaitForSingleObject(instance_guard_, 0);
  const bool live_instance = taken != WAIT_OBJECT_0 && taken != WAIT_ABANDONED;
  if (live_instance) {
    CloseHandle(instance_guard_);
    instance_guard_ = nullptr;
  }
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
  dde_service_ = new CDDEService;
  uint32_t hex = 0;
  if (GetRegValue(HKEY_CURRENT_USER, kDdeOptionsKey, "Hex", &hex) != 0) dde_display_option_ = hex;
  CSplashWnd::EnableSplashScreen(true);
  CSplashWnd::ShowSplashScreen(0);
  // Creation order 0, 1, 2, 3, 6, 4, 5, 7; slot 8 stays empty.
  for (int slot : {0, 1, 2, 3, 6, 4, 5, 7}) {
    plug_ins_[slot] = plug_in_factory_ ? plug_in_factory_(slot) : new CPCPlugIn;
  }
  if (!CreateContentSourceMgr()) {
    HubLog(kLogSource, __LINE__, "No content-source manager");
    return false;
  }
  hook_manager_ = new CPCHookManager(hook_);
  hooks_removed_ = true;
  temp_namer_.Cleanup();
  CSplashWnd::HideSplashScreen();

  bar_ = new CDlgZentaBar(&tivhook::IdentifyBrowserWindow);
  bar_created_ = true;
  if (!bar_->Create()) return false;
  bar_window_ = bar_->GetSafeHwnd();
  if (!lumora::PublishWindow(bar_window_)) return false;
  bar_->PlaceAtStart();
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
    if (bar_ != nullptr) bar_->ReloadSettings(msg.wParam, msg.lParam);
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
    if (bar_ != nullptr && bar_->PreTranslateMessage(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

bool CZentaHubApp::InstallHooks() {
  if (!hooks_removed_ || hook_manager_ == nullptr || bar_ == nullptr) return false;
  hook_link_ = std::make_unique<ZentaBarHookLink>(bar_);
  if (!hook_manager_->SetBar(hook_link_.get())) return false;
  hooks_removed_ = false;
  return true;
}

bool CZentaHubApp::RemoveHooks() {
  if (hooks_removed_ || hook_manager_ == nullptr) return false;
  if (!hook_manager_->Uninstall()) return false;
  hooks_removed_ = true;
  return true;
}

int CZentaHubApp::ExitInstance() {
  if (!bar_created_) {
    // A start that ended before the bar: only what was made goes.
    DeletePlugIns();
    delete dde_service_;
    dde_service_ = nullptr;
    ReleaseContentSourceMgr();
    return 0;
  }
  SetRegValue(kZentabarKey, kZBThreadIDValue, static_cast<uint32_t>(0));
  RemoveHooks();
  DeletePlugIns();
  delete bar_;
  bar_ = nullptr;
  bar_window_ = 0;
  delete hook_manager_;
  hook_manager_ = nullptr;
  hook_link_.reset();
  ReleaseContentSourceMgr();
  delete dde_service_;
  dde_service_ = nullptr;
  bar_created_ = false;
  return 0;
}
