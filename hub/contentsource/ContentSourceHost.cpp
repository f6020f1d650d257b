// The framework's host; see ContentSourceHost.h.
#include "hub/contentsource/ContentSourceHost.h"

#include <atomic>

namespace {

class NoHost final : public ContentSourceHost {
 public:
  HWND GetBarWindow() const override { return 0; }
  IHook* GetHook() const override { return nullptr; }
  void SetBrowserSubscription(BOOL) override {}
  int DDEDisplayOption() const override { return 0; }
};

// Read from the DDE thread as well as the user-interface thread.
std::atomic<ContentSourceHost*> g_host{nullptr};

}  // namespace

ContentSourceHost& FrameworkHost() {
  static NoHost none;
  ContentSourceHost* host = g_host.load();
  return host != nullptr ? *host : none;
}

ContentSourceHost* SetFrameworkHost(ContentSourceHost* host) { return g_host.exchange(host); }
