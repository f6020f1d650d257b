// The MAPI agent's settings page (dialog 238): which profiles are indexed
// (a check list), and whether password-protected stores and public
// folders are. Profile checks are stored at every validation, the two
// options only when the sheet's OK stores them. A page made without MAPI
// is disabled. F1 gives the help topics of its controls.
#pragma once

#include <memory>

#include "agents/mapi/agent/CMAPIRegistry.h"
#include "platform/controls/property_sheet.h"

namespace mapi_agent {

class CPropPage final : public lumora::PropertyPageModel {
 public:
  static constexpr UINT kTemplate = 238;
  static constexpr UINT kProfiles = 1208;
  static constexpr UINT kIpps = 1204;
  static constexpr UINT kPublic = 1205;
  static constexpr UINT kLabel = 1010;

  // `registry` null: the page is disabled.
  explicit CPropPage(std::shared_ptr<CMAPIRegistry> registry);
  // Fills the controls from the settings and the profile table; E_FAIL for
  // a disabled page or an unreadable table (the list then unchanged).
  HRESULT Refresh();
  // Stores the checks (and with `save` the options); 1.
  int32_t Validate(bool save);
  bool enabled() const { return enabled_; }

 protected:
  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  std::shared_ptr<CMAPIRegistry> registry_;
  bool enabled_;
};

}  // namespace mapi_agent
