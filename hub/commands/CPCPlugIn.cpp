#include "hub/commands/CPCPlugIn.h"

#include "hub/CZentaHubApp.h"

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
  IHook* hook = ZentaHubApp().GetHook();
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
