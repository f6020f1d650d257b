// AProxyPropertyPage: the options sheet's "Connection" page (dialog 131):
// no proxy, the web browser's proxy, or the user's own. Opening shows the
// settings' proxy state; OK hands the choice to
// CConfigInfo::UpdateProxySettings, which takes it into force and saves it.
#pragma once

#include "common/context_help.h"
#include "dispatcher/export.h"

namespace proxy_page {
// Controls of dialog 131.
inline constexpr UINT kNoProxy = 1027;       // radio 0
inline constexpr UINT kBrowserProxy = 1004;  // radio 1
inline constexpr UINT kManualProxy = 1006;   // radio 2
inline constexpr UINT kBrowserGroup = 1007;
inline constexpr UINT kBrowserState = 1028;
inline constexpr UINT kBrowserAddress = 1010;
inline constexpr UINT kBrowserList = 1022;
inline constexpr UINT kManualGroup = 1012;
inline constexpr UINT kManualAddress = 1015;
inline constexpr UINT kManualList = 1017;

// Texts of the dispatcher's string table (strings.h).
inline constexpr unsigned kStrBrowserNoProxy = 412;
inline constexpr unsigned kStrBrowserProxy = 413;
}  // namespace proxy_page

class CConfigInfo;

class DISPATCHER_EXPORT AProxyPropertyPage : public CCSPropertyPage {
 public:
  // Shows and changes `config` (which must outlive the page).
  explicit AProxyPropertyPage(CConfigInfo& config);
  const char* ClassName() const override { return "AProxyPropertyPage"; }

  // The chosen radio, 0 to 2; -1 before the page was opened.
  int radio() const { return radio_; }

 protected:
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wparam, LPARAM lparam) override;
  void OnOK() override;
  const DWORD* GetHelpIDs() override;

 private:
  void ChooseRadio(int radio);

  CConfigInfo& config_;
  int radio_ = -1;
};
