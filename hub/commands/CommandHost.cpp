// The command objects' host; see CommandHost.h.
#include "hub/commands/CommandHost.h"

#include <atomic>

namespace {

class NoHost final : public CommandHost {
 public:
  IHook* GetHook() const override { return nullptr; }
  IContentSourceMgr* GetContentSourceMgr() const override { return nullptr; }
  CPCHookManager* GetHookManager() const override { return nullptr; }
  HWND GetBarWindow() const override { return 0; }
  CPCPlugIn* GetPlugIn(int) const override { return nullptr; }
  bool GetAppPath(CString& path) const override {
    path = ".";
    return true;
  }
  bool GetTempDirectory(CString& path) const override {
    path.Empty();
    return false;
  }
  bool NewTempFileName(CString& path) override {
    path.Empty();
    return false;
  }
};

// Read from worker threads as well as the user-interface thread.
std::atomic<CommandHost*> g_host{nullptr};

}  // namespace

CommandHost& CommandsHost() {
  static NoHost none;
  CommandHost* host = g_host.load();
  return host != nullptr ? *host : none;
}

CommandHost* SetCommandsHost(CommandHost* host) { return g_host.exchange(host); }
