// CPCSpyglassDriver: the driver of the browsers' "WWW_" verbs for one
// browser kind. Each operation may throw CPCException; window ids pass
// through unchanged (0xFFFFFFFF is the browser's last active window).
#pragma once

#include <cstdint>
#include <vector>

#include "hub/dde/CDDEObject.h"
#include "hub/dde/CPCDdeClientDriver.h"

class CPCSpyglassDriver : public CPCDdeClientDriver {
 public:
  CPCSpyglassDriver(LONG kind, DdeHost* host) : CPCDdeClientDriver(host), kind_(kind) {}

  // The browser's window ids; empty when it lists none.
  std::vector<uint32_t> ListWindows();
  void GetWindowInfo(uint32_t window, DdeWindowInfo* info);
  uint32_t OpenURL(const char* url, const char* file, uint32_t window, uint32_t flags,
                   const char* form_data, const char* mime_type, const char* progress_server);
  void RegisterURLEcho();
  void UnRegisterURLEcho();

  void Detach() override;
  void Shutdown() override;

 private:
  // Runs `op` on the current object between BeginCall and EndCall.
  template <typename Op>
  auto Call(Op op);

  LONG kind_;
};
