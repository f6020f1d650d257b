// The tests' content-source fixture; see content_source_fixture.h.
#include "hub/contentsource/testing/content_source_fixture.h"

#include "hub/contentsource/CPCCSAppIContentSourceAdmin.h"
#include "hub/contentsource/bar_messages.h"
#include "hub/contentsource/class_table.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace hub::testing {

namespace {
constexpr UINT kDdeUrlEcho = WM_USER + 17490;
}  // namespace

RecordingSubscriber::~RecordingSubscriber() {
  for (IContent* c : kept_) c->Release();
}

ULONG RecordingSubscriber::OnContent(LONG kind, IContent* content) {
  BSTR url = nullptr;
  if (content != nullptr) content->GetContentURL(&url);
  pages.push_back({kind, url != nullptr ? std::string(url, SysStringLen(url)) : ""});
  SysFreeString(url);
  if (on_content) on_content();
  if (keep_) {
    kept_.push_back(content);
    return 1;
  }
  return content != nullptr ? content->Release() : 0;
}

IContent* NewTestContent(const char* url) {
  void* factory = nullptr;
  GetClassObject(CLSID_CPCContentTest, 7, nullptr, IID_IClassFactory, &factory);
  void* made = nullptr;
  static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IContent, &made);
  static_cast<IClassFactory*>(factory)->Release();
  auto* content = static_cast<IContent*>(made);
  BSTR text = SysAllocString(url);
  content->SetContent(&text, 0, 1);
  SysFreeString(text);
  return content;
}

void Pump() {
  lumora::WaitForQueueInput(0);
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

ContentSourceFixture::ContentSourceFixture(bool manual_clock) : manual_clock_(manual_clock) {
  if (manual_clock_) lumora::SetClock(&clock_);
  void* factory = nullptr;
  GetClassObject(CLSID_CPCContentSourceMgr, 7, nullptr, IID_IClassFactory, &factory);
  void* made = nullptr;
  static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUnknown, &made);
  static_cast<IClassFactory*>(factory)->Release();
  unknown_ = static_cast<IUnknown*>(made);
  void* p = nullptr;
  unknown_->QueryInterface(IID_IHook, &p);
  hook_ = static_cast<IHook*>(p);
  unknown_->QueryInterface(IID_IContentSourceMgr, &p);
  mgr_ = static_cast<IContentSourceMgr*>(p);
  host_.hook = hook_;

  // The bar dialog's part, through the bar's own handlers: the retry tick
  // and a posted page; other ticks go to the test's handler.
  bar_ = lumora::CreateWindowWithHandler(
      "TestBarDialog", "", 0, 0, 0, [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_TIMER && w == CPCCSMgrIContentSourceMgr::kRetryTimerId) {
          ++ticks_;
          RetrySubscription(mgr_);
          return 0;
        }
        if (m == WM_TIMER && timer_handler_) {
          timer_handler_(w);
          return 0;
        }
        if (m == kDdeUrlEcho) return DeliverPostedContent(mgr_, l);
        return DefWindowProc(h, m, w, l);
      });
  host_.bar_window = bar_;
}

ContentSourceFixture::~ContentSourceFixture() {
  host_.bar_window = 0;
  DestroyWindow(bar_);
  host_.hook = nullptr;
  mgr_->Release();
  hook_->Release();
  unknown_->Release();
  if (manual_clock_) lumora::SetClock(nullptr);
}

CPCCSMgrIContentSourceMgr* ContentSourceFixture::mgr_impl() const {
  return dynamic_cast<CPCCSMgrIContentSourceMgr*>(mgr_);
}

CPCCSMgrIHook* ContentSourceFixture::hook_impl() const {
  return dynamic_cast<CPCCSMgrIHook*>(hook_);
}

CPCCSAppIContentSourceAdmin* ContentSourceFixture::Admin(LONG browser_kind) {
  IUnknown* app = nullptr;
  if (FAILED(mgr_->GetContentSourceApp(browser_kind, &app)) || app == nullptr) return nullptr;
  void* admin = nullptr;
  app->QueryInterface(IID_IContentSourceAdmin, &admin);
  app->Release();
  if (admin == nullptr) return nullptr;
  auto* a = static_cast<IContentSourceAdmin*>(admin);
  a->Release();  // the manager's map keeps the application
  return dynamic_cast<CPCCSAppIContentSourceAdmin*>(a);
}

}  // namespace hub::testing
