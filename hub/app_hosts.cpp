// The application's side of the host interfaces its parts are given: every
// call forwards to the process's application object, made on first use.
// The hosts are set before main runs, so that every part sees the
// application from its first call, whoever made the part.
#include "hub/CZentaHubApp.h"
#include "hub/commands/CommandHost.h"
#include "hub/contentsource/ContentSourceHost.h"

namespace {

class AppContentSourceHost final : public ContentSourceHost {
 public:
  HWND GetBarWindow() const override { return ZentaHubApp().GetBarWindow(); }
  IHook* GetHook() const override { return ZentaHubApp().GetHook(); }
  void SetBrowserSubscription(BOOL on) override { ZentaHubApp().SetBrowserSubscription(on); }
  int DDEDisplayOption() const override { return ZentaHubApp().DDEDisplayOption(); }
};

class AppCommandHost final : public CommandHost {
 public:
  IHook* GetHook() const override { return ZentaHubApp().GetHook(); }
  IContentSourceMgr* GetContentSourceMgr() const override {
    return ZentaHubApp().GetContentSourceMgr();
  }
  CPCHookManager* GetHookManager() const override { return ZentaHubApp().GetHookManager(); }
  HWND GetBarWindow() const override { return ZentaHubApp().GetBarWindow(); }
  CPCPlugIn* GetPlugIn(int n) const override { return ZentaHubApp().GetPlugIn(n); }
  bool GetAppPath(CString& path) const override { return ZentaHubApp().GetAppPath(path); }
  bool GetTempDirectory(CString& path) const override {
    return ZentaHubApp().GetTempDirectory(path);
  }
  bool NewTempFileName(CString& path) override { return ZentaHubApp().NewTempFileName(path); }
};

AppContentSourceHost g_content_source_host;
AppCommandHost g_command_host;

[[maybe_unused]] const bool g_hosts_set = [] {
  SetFrameworkHost(&g_content_source_host);
  SetCommandsHost(&g_command_host);
  return true;
}();

}  // namespace
