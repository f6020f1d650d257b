// The library's application object; see CDispatcherApp.h.
#include "dispatcher/CDispatcherApp.h"

#include <fstream>

#include "applib/ADefaultBrowser.h"
#include "applib/ASearchService.h"
#include "common/common_library.h"
#include "dispatcher/AHtml.h"
#include "dispatcher/control_window.h"
#include "dispatcher/field_lists.h"
#include "dispatcher/page_files.h"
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
constexpr char kTreeUpdateMessage[] = "DispatcherScopeTreeUpdateMsg";

// The serving process's port record (platform/net/port_record.h), while it
// serves: the installation's own, as roots may share a runtime folder.
std::string PortFile() { return lumora::InstallationRuntimePath("dispatcher.port"); }

void PublishPort(uint16_t port) { lumora::PublishPortRecord(PortFile(), port); }

void WithdrawPort() { lumora::WithdrawPortRecord(PortFile()); }

}  // namespace

uint16_t CDispatcherApp::PublishedPort() { return lumora::ReadLivePortRecord(PortFile()); }

CDispatcherApp& DispatcherApp() {
  static CDispatcherApp app;
  return app;
}

CDispatcherApp::~CDispatcherApp() {
  std::lock_guard<std::mutex> lock(lock_);
  if (listener_) listener_->Stop();
}

HWND CDispatcherApp::ControlWindow() const {
  std::lock_guard<std::mutex> lock(lock_);
  return window_;
}

// REQUIRES: lock_ held.
void CDispatcherApp::EnsureControlWindow() {
  if (window_) return;
  window_ = lumora::CreateWindowWithHandler(
      "ADispatcherUpdateWnd", kStoppedDispatcherTitle, 0, 0, 0,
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
    server_.Config().LoadTree(AFolderTree::kValueName);
    return 1;
  }
  if (message == WM_DISPATCHER_SET_LANGUAGE) {
    return server_.Config().WithTree([&](AFolderTree& tree) -> LRESULT {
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
    const std::string help = server_.HelpPath();
    return WinHelp(hwnd, help.c_str(), HELP_FINDER, nullptr);
  }
  if (message == WM_DISPATCHER_SAVE_TREE) {
    if (MutexHeld()) server_.Config().SaveTree(AFolderTree::kValueName);
  }
  return DefWindowProc(hwnd, message, wparam, lparam);
}

bool CDispatcherApp::TakeRunMutex() {
  std::lock_guard<std::mutex> lock(lock_);
  if (mutex_held_) return true;
  if (!run_mutex_) run_mutex_.reset(CreateMutex(nullptr, FALSE, kRunMutexName));
  if (!run_mutex_) return false;
  for (int i = 0; i < 2 && !mutex_held_; ++i) {
    DWORD r = WaitForSingleObject(run_mutex_.get(), 100);
    mutex_held_ = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
  }
  if (mutex_held_) {
    server_.Config().SetMayWrite(true);
  } else {
    // The handle is kept only while the mutex is ours: a later start opens
    // the name afresh, in the runtime folder of that moment.
    run_mutex_.reset();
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
  const unsigned short published = PublishedPort();
  return published != 0 ? published : server_.Config().Port();
}

void CDispatcherApp::WritePageFile(const std::string& path, int section) {
  AHtml page(server_);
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
      server_.Config().SetCurrentBrowser(1, "Unknown");
      break;
    case ADefaultBrowser::InternetExplorer:
      server_.Config().SetCurrentBrowser(2, "Unknown");
      break;
    case ADefaultBrowser::Other:
      break;
  }
  server_.WithAgents([this](CAgent& agents) {
    agents.Load(nullptr, TIVClientDefault);
    server_.InitialiseFieldLists(agents);
  });
  server_.InstallIndexSearcher();
  server_.Config().HandOverProxy();
}

int CDispatcherApp::UpdateLoadedAgents() {
  server_.Config().LoadTree(AFolderTree::kValueName);
  {
    std::lock_guard<std::mutex> lock(lock_);
    server_.WithAgents([this](CAgent& agents) {
      agents.Reload();
      server_.RefreshFieldLists(agents);
    });
  }
  server_.Config().WithTree([this](AFolderTree& tree) {
    const AMapFieldLists& lists = server_.ServerFieldLists();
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
  server_.Config().SaveTree(AFolderTree::kValueName);
  PostMessage(HWND_BROADCAST, RegisterWindowMessage(kTreeUpdateMessage), 0, 0);
  return 1;
}

unsigned CDispatcherApp::StartServer(AListener::Options options) {
  if (!TakeRunMutex()) return 2;
  std::lock_guard<std::mutex> lock(lock_);
  if (started_) return 0;
  try {
    started_ = true;
    server_.SetHelpPath(GetHelpFilePath());
    EnsureControlWindow();
    if (window_) SetWindowText(window_, kRunningDispatcherTitle);
    server_.Log().Open();
    PrepareServices();
    listener_ = std::make_unique<AListener>(server_, std::move(options));
    if (!listener_->Start(server_.Config().Port()))
      throw CException(kAddressInUse, "No port could be bound");
    PublishPort(listener_->Port());
    server_.Config().SavePort();
    // The pages carry the bound port, so they are written after binding.
    WritePageFile(DefaultPageFilename(), 16);
    WritePageFile(TechPartnersFilename(), 17);
    return 0;
  } catch (const std::exception& e) {
    server_.Log().LogError(__FILE__, __LINE__, e.what());
    if (listener_) listener_->Stop();
    listener_.reset();
    WithdrawPort();
    server_.WithAgents([](CAgent& agents) { agents.Unload(); });
    if (window_) SetWindowText(window_, kStoppedDispatcherTitle);
    started_ = false;
    // Another process may serve in its place.
    ReleaseRunMutex();
    return 3;
  }
}

void CDispatcherApp::ReleaseRunMutex() {
  ReleaseMutex(run_mutex_.get());
  run_mutex_.reset();
  mutex_held_ = false;
  server_.Config().SetMayWrite(false);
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
      if (window_) SetWindowText(window_, kStoppedDispatcherTitle);
      server_.Config().Save(false, true);
      server_.Config().SaveTree(AFolderTree::kValueName);
      server_.WithAgents([](CAgent& agents) { agents.Unload(); });
      DeleteTempCopies();
    } catch (const std::exception& e) {
      server_.Log().LogError(__FILE__, __LINE__, "Exception while stopping Dispatcher");
      result = 3;
    }
  }
  ReleaseRunMutex();
  started_ = false;
  return result;
}
