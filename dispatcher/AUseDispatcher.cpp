// The exported interface and the application object; see AUseDispatcher.h
// and CDispatcherApp.h.
#include "dispatcher/AUseDispatcher.h"

#include <fstream>

#include "applib/ADefaultBrowser.h"
#include "applib/ASearchService.h"
#include "common/common_library.h"
#include "common/reg_helpers.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/CConfigInfo.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/CLog.h"
#include "dispatcher/field_lists.h"
#include "dispatcher/kem_searcher.h"
#include "dispatcher/temp_copies.h"
#include "platform/controls/help.h"
#include "platform/files/paths.h"
#include "platform/kernel/sync.h"
#include "platform/mfc/CException.h"
#include "platform/net/port_record.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace {

// The Windows Sockets code of an address in use, reported when no port of
// the configured range could be bound.
constexpr int kAddressInUse = 10048;
constexpr char kRunMutexName[] = "LMS_Dispatcher_Run_Mutex";
constexpr char kRunningTitle[] = "Running Dispatcher Update Window";
constexpr char kStoppedTitle[] = "Dispatcher Update Window";
constexpr char kTreeUpdateMessage[] = "DispatcherScopeTreeUpdateMsg";

std::string OtherFolder() {
  CString base;
  std::string folder = GetRegValue(kProductRoot, "BasePath", base) && !base.IsEmpty()
                           ? base.str()
                           : lumora::DefaultDataDir();
  return folder + "/other/";
}

// The serving process's port record (platform/net/port_record.h), while it
// serves.
std::string PortFile() { return lumora::RuntimeDir() + "/dispatcher.port"; }

void PublishPort(uint16_t port) { lumora::PublishPortRecord(PortFile(), port); }

void WithdrawPort() { lumora::WithdrawPortRecord(PortFile()); }

}  // namespace

unsigned short AUseDispatcher::PublishedPort() { return lumora::ReadLivePortRecord(PortFile()); }

CDispatcherApp& DispatcherApp() {
  static CDispatcherApp app;
  return app;
}

CDispatcherApp::~CDispatcherApp() {
  std::lock_guard<std::mutex> lock(lock_);
  if (listener_) listener_->Stop();
}

std::string CDispatcherApp::HelpPath() const {
  std::lock_guard<std::mutex> lock(lock_);
  return help_path_;
}

HWND CDispatcherApp::ControlWindow() const {
  std::lock_guard<std::mutex> lock(lock_);
  return window_;
}

// REQUIRES: lock_ held.
void CDispatcherApp::EnsureControlWindow() {
  if (window_) return;
  window_ = lumora::CreateWindowWithHandler(
      "ADispatcherUpdateWnd", kStoppedTitle, 0, 0, 0,
      [this](HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        return ControlMessage(hwnd, message, wparam, lparam);
      });
  if (window_) lumora::PublishWindow(window_);
}

void CDispatcherApp::AttachControlWindow() {
  if (!lumora::OnMainThread()) return;
  std::lock_guard<std::mutex> lock(lock_);
  EnsureControlWindow();
}

LRESULT CDispatcherApp::ControlMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Looked up each time: registered numbers belong to the runtime folder,
  // which a process's tests change.
  if (message >= 0xC000 && message == RegisterWindowMessage(kTreeUpdateMessage)) {
    ASrchSrvLanguage::DefaultLanguage(true);
    Config().LoadTree(AFolderTree::kValueName);
    return 1;
  }
  if (message == WM_DISPATCHER_SET_LANGUAGE) {
    return Config().WithTree([&](AFolderTree& tree) -> LRESULT {
      auto* service = dynamic_cast<ASearchService*>(tree.FindIndex(wparam));
      if (!service) return 0;
      // A language no service can have is one this service does not
      // support: its language stays, and the request was still served.
      if (lparam >= 0 && lparam < ASrchSrvLanguage::kCount) {
        service->Languages().CurrentLanguage(static_cast<ASrchSrvLanguage::LANGUAGES>(lparam));
      }
      return 1;
    });
  }
  if (message == WM_DISPATCHER_OPEN_HELP) {
    const std::string help = HelpPath();
    return WinHelp(hwnd, help.c_str(), HELP_FINDER, nullptr);
  }
  if (message == WM_DISPATCHER_SAVE_TREE) {
    if (MutexHeld()) Config().SaveTree(AFolderTree::kValueName);
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

bool CDispatcherApp::TakeRunMutex() {
  std::lock_guard<std::mutex> lock(lock_);
  if (mutex_held_) return true;
  if (!run_mutex_) run_mutex_ = CreateMutex(nullptr, FALSE, kRunMutexName);
  if (!run_mutex_) return false;
  for (int i = 0; i < 2 && !mutex_held_; ++i) {
    DWORD r = WaitForSingleObject(run_mutex_, 100);
    mutex_held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  if (mutex_held_) {
    Config().SetMayWrite(true);
  } else {
    // The handle is kept only while the mutex is ours: a later start opens
    // the name afresh, in the runtime folder of that moment.
    CloseHandle(run_mutex_);
    run_mutex_ = nullptr;
  }
  return mutex_held_;
}

bool CDispatcherApp::MutexHeld() const {
  std::lock_guard<std::mutex> lock(lock_);
  return mutex_held_;
}

bool CDispatcherApp::Started() const {
  std::lock_guard<std::mutex> lock(lock_);
  return started_;
}

uint16_t CDispatcherApp::Port() const {
  std::lock_guard<std::mutex> lock(lock_);
  if (started_ && listener_) return listener_->Port();
  const unsigned short published = AUseDispatcher::PublishedPort();
  return published != 0 ? published : Config().Port();
}

void CDispatcherApp::WritePageFile(const std::string& path, int section) {
  AHtml page;
  page.AddHead();
  page.AddSection(section);
  page.EndPage();
  lumora::MakeDirs(path.substr(0, path.rfind('/')));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  CString text = page.TakeText();
  out.write(text.str().data(), static_cast<std::streamsize>(text.str().size()));
}

void CDispatcherApp::PrepareServices() {
  switch (ADefaultBrowser::GetDefaultBrowser()) {
    case ADefaultBrowser::Navigator:
      Config().SetCurrentBrowser(1, "Unknown");
      break;
    case ADefaultBrowser::InternetExplorer:
      Config().SetCurrentBrowser(2, "Unknown");
      break;
    case ADefaultBrowser::Other:
      break;
  }
  std::lock_guard<std::mutex> agents_lock(agents_mu_);
  agents_.Load(nullptr, TIVClientDefault);
  InitialiseFieldLists(agents_);
  InstallIndexSearcher();
  Config().HandOverProxy();
}

int CDispatcherApp::UpdateLoadedAgents() {
  Config().LoadTree(AFolderTree::kValueName);
  {
    std::lock_guard<std::mutex> lock(lock_);
    std::lock_guard<std::mutex> agents_lock(agents_mu_);
    agents_.Reload();
    RefreshFieldLists(agents_);
  }
  Config().WithTree([](AFolderTree& tree) {
    const AMapFieldLists& lists = ServerFieldLists();
    tree.ForEach(
        [](ALink* link, void* context) {
          auto* service = dynamic_cast<ASearchService*>(link);
          if (!service || link->LINKType() != 1 || service->Type() != kServiceLocal) return 0;
          const auto& fields = *static_cast<const AMapFieldLists*>(context);
          int enable = 0;
          for (unsigned s = 0; s < ASearchService::kAgentServiceBits && !enable; ++s)
            enable = service->AgentServices().BTEST(s) && fields.GetAgentId(s) != -1 &&
                     fields.Available(s);
          link->LINKEnable(enable);
          return 0;
        },
        const_cast<AMapFieldLists*>(&lists));
    return 0;
  });
  Config().SaveTree(AFolderTree::kValueName);
  PostMessage(HWND_BROADCAST, RegisterWindowMessage(kTreeUpdateMessage), 0, 0);
  return 1;
}

unsigned CDispatcherApp::StartServer(AListener::Options options) {
  if (!TakeRunMutex()) return 2;
  std::lock_guard<std::mutex> lock(lock_);
  if (started_) return 0;
  try {
    started_ = true;
    help_path_ = GetHelpFilePath();
    EnsureControlWindow();
    if (window_) SetWindowText(window_, kRunningTitle);
    DispatcherLog().Open();
    PrepareServices();
    listener_ = std::make_unique<AListener>(std::move(options));
    if (!listener_->Start(Config().Port())) throw CException(kAddressInUse, "No port could be bound");
    PublishPort(listener_->Port());
    // The pages carry the bound port, so they are written after binding.
    WritePageFile(AUseDispatcher::DefaultPageFilename(), 16);
    WritePageFile(AUseDispatcher::TechPartnersFilename(), 17);
    return 0;
  } catch (const std::exception& e) {
    DispatcherLog().LogError(__FILE__, __LINE__, e.what());
    if (listener_) listener_->Stop();
    listener_.reset();
    WithdrawPort();
    {
      std::lock_guard<std::mutex> agents_lock(agents_mu_);
      agents_.Unload();
    }
    if (window_) SetWindowText(window_, kStoppedTitle);
    started_ = false;
    return 3;
  }
}

unsigned CDispatcherApp::StopServer() {
  std::lock_guard<std::mutex> lock(lock_);
  if (!mutex_held_) return 0;
  unsigned result = 0;
  if (started_) {
    try {
      if (listener_) listener_->Stop();
      listener_.reset();
      WithdrawPort();
      if (window_) SetWindowText(window_, kStoppedTitle);
      Config().Save(false, true);
      Config().SaveTree(AFolderTree::kValueName);
      {
        std::lock_guard<std::mutex> agents_lock(agents_mu_);
        agents_.Unload();
      }
      DeleteTempCopies();
    } catch (const std::exception& e) {
      DispatcherLog().LogError(__FILE__, __LINE__, "Exception while stopping Dispatcher");
      result = 3;
    }
  }
  ReleaseMutex(run_mutex_);
  CloseHandle(run_mutex_);
  run_mutex_ = nullptr;
  mutex_held_ = false;
  Config().SetMayWrite(false);
  started_ = false;
  return result;
}

AUseDispatcher::AUseDispatcher() { DispatcherApp().AttachControlWindow(); }

AUseDispatcher::~AUseDispatcher() { Stop(); }

void AUseDispatcher::SetServerHost(bool host) { DispatcherApp().server_host = host; }

unsigned AUseDispatcher::Start() {
  if (!DispatcherApp().server_host) return 1;
  return DispatcherApp().StartServer();
}

unsigned AUseDispatcher::Stop() { return DispatcherApp().StopServer(); }

unsigned short AUseDispatcher::GetPort() { return DispatcherApp().Port(); }

const AFolderTree* AUseDispatcher::GetScopeTree() {
  return Config().WithTree([](AFolderTree& tree) { return &tree; });
}

int AUseDispatcher::UpdateLoadedAgents() { return DispatcherApp().UpdateLoadedAgents(); }

int AUseDispatcher::UpdateLanguage(int service_id, int language) {
  return PostMessageToRunningDispatcher(WM_DISPATCHER_SET_LANGUAGE,
                                        static_cast<uintptr_t>(service_id), language);
}

int AUseDispatcher::SaveScopeTree() {
  return PostMessageToRunningDispatcher(WM_DISPATCHER_SAVE_TREE, 0, 0);
}

int AUseDispatcher::PostMessageToRunningDispatcher(unsigned message, uintptr_t wparam,
                                                   intptr_t lparam) {
  HWND window = FindWindow(nullptr, kRunningTitle);
  if (!window) return 0;
  return PostMessage(window, message, wparam, lparam) ? 1 : 0;
}

std::string AUseDispatcher::DefaultPageFilename() { return OtherFolder() + "default.htm"; }

std::string AUseDispatcher::TechPartnersFilename() {
  return OtherFolder() + "technology_partners.htm";
}
