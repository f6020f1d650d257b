// The exported interface; see AUseDispatcher.h.
#include "dispatcher/AUseDispatcher.h"

#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/control_window.h"
#include "dispatcher/page_files.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

unsigned short AUseDispatcher::PublishedPort() { return CDispatcherApp::PublishedPort(); }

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
  return DispatcherApp().Server().Config().WithTree([](AFolderTree& tree) { return &tree; });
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
  HWND window = FindWindow(nullptr, kRunningDispatcherTitle);
  if (!window) return 0;
  return PostMessage(window, message, wparam, lparam) ? 1 : 0;
}

std::string AUseDispatcher::DefaultPageFilename() { return ::DefaultPageFilename(); }

std::string AUseDispatcher::TechPartnersFilename() { return ::TechPartnersFilename(); }
