// The bar's own page monitor; see CPIZentaBar.h.
#include "hub/commands/CPIZentaBar.h"

CPIZentaBar::~CPIZentaBar() { DetachFromManager(); }

bool CPIZentaBar::Go(HWND window) {
  CPCPlugIn::Go(window);
  return false;
}

ULONG CPIZentaBar::OnContent(LONG kind, IContent* content) {
  if (content == nullptr) return 0;
  BSTR url = nullptr;
  CString text;
  if (SUCCEEDED(content->GetContentURL(&url)) && url != nullptr) {
    text = CString(url, static_cast<int>(SysStringLen(url)));
  }
  SysFreeString(url);
  const ULONG left = content->Release();
  if (bar_ != nullptr) bar_->ShowPageURL(text, kind);
  return left;
}

void CPIZentaBar::Attach(IContentSourceMgr* manager) {
  for (LONG kind = kFirstKind; kind <= kLastKind; ++kind) manager->Subscribe(kind, this);
}

void CPIZentaBar::Detach(IContentSourceMgr* manager) {
  for (LONG kind = kFirstKind; kind <= kLastKind; ++kind) manager->Unsubscribe(kind, this);
}

void CPIZentaBar::SetBar(CommandBar* bar) {
  bar_ = bar;
  AttachToManager();
}

void CPIZentaBar::ReleaseBar(CommandBar* bar) {
  if (bar == nullptr || bar != bar_) return;
  bar_ = nullptr;
  DetachFromManager();
}
