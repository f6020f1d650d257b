// The proxy page; see AProxyPropertyPage.h.
#include "dispatcher/AProxyPropertyPage.h"

#include "dispatcher/CConfigInfo.h"
#include "dispatcher/strings.h"
#include "platform/controls/controls.h"

using namespace proxy_page;

namespace {

constexpr UINT kRadios[] = {kNoProxy, kBrowserProxy, kManualProxy};
constexpr UINT kBrowserControls[] = {kBrowserGroup, kBrowserState,   1008,
                                     1009,          kBrowserAddress, kBrowserList};
constexpr UINT kManualControls[] = {kManualGroup, 1013, 1014, kManualAddress, kManualList};

}  // namespace

AProxyPropertyPage::AProxyPropertyPage(CConfigInfo& config)
    : CCSPropertyPage(131, LoadDispatcherString(kStrProxyPage).str()), config_(config) {
  // The radios are checked by the page itself (ChooseRadio). Each group box
  // holds the controls after it; each label comes before what it names.
  AddControl(kNoProxy, "Button", LoadDispatcherString(kStrProxyPage + 1), BS_RADIOBUTTON);
  AddControl(kBrowserProxy, "Button", LoadDispatcherString(kStrProxyPage + 2), BS_RADIOBUTTON);
  AddControl(kManualProxy, "Button", LoadDispatcherString(kStrProxyPage + 3), BS_RADIOBUTTON);
  AddControl(kBrowserGroup, "Button", LoadDispatcherString(kStrProxyPage + 4), BS_GROUPBOX);
  AddControl(kBrowserState, "Static");
  AddControl(1008, "Static", LoadDispatcherString(kStrProxyPage + 5));
  AddControl(kBrowserAddress, "Static", LoadDispatcherString(kStrProxyPage + 6));
  AddControl(1009, "Static", LoadDispatcherString(kStrProxyLabels));
  AddControl(kBrowserList, "Edit", "", ES_READONLY);
  AddControl(kManualGroup, "Button", LoadDispatcherString(kStrProxyPage + 7), BS_GROUPBOX);
  AddControl(1013, "Static", LoadDispatcherString(kStrProxyLabels + 1));
  AddControl(kManualAddress, "Edit");
  AddControl(1014, "Static", LoadDispatcherString(kStrProxyLabels + 2));
  AddControl(kManualList, "Edit", LoadDispatcherString(kStrProxyPage + 8));
}

const DWORD* AProxyPropertyPage::GetHelpIDs() {
  static const DWORD kIds[] = {1027, 2301, 1004, 2303, 1007, 2302, 1006, 2305, 1012, 2304,
                               1013, 2306, 1015, 2306, 1014, 2307, 1017, 2307, 0,    0};
  return kIds;
}

BOOL AProxyPropertyPage::OnInitDialog() {
  const CConfigInfo::ProxyPage data = config_.ProxyPageData();
  SetDlgItemText(
      kBrowserState,
      LoadDispatcherString(data.use_proxy ? kStrBrowserProxy : kStrBrowserNoProxy).str());
  SetDlgItemText(kManualAddress, data.manual_url.str());
  SetDlgItemText(kManualList, data.manual_list.str());
  SetDlgItemText(kBrowserAddress, data.proxy_url.str());
  SetDlgItemText(kBrowserList, data.no_proxy.str());
  ChooseRadio(!data.manual_proxy ? 1 : data.manual_use ? 2 : 0);
  return TRUE;
}

void AProxyPropertyPage::ChooseRadio(int radio) {
  radio_ = radio;
  for (int i = 0; i < 3; ++i) CheckDlgButton(kRadios[i], i == radio ? 1 : 0);
  for (UINT id : kBrowserControls) EnableControl(id, radio == 1);
  for (UINT id : kManualControls) EnableControl(id, radio == 2);
}

BOOL AProxyPropertyPage::OnCommand(WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  for (int i = 0; i < 3; ++i) {
    if (id == kRadios[i]) {
      ChooseRadio(i);
      return TRUE;
    }
  }
  return CCSPropertyPage::OnCommand(wparam, lparam);
}

void AProxyPropertyPage::OnOK() {
  switch (radio_) {
    case 0:
      config_.UpdateProxySettings(true, false, CString(), CString());
      break;
    case 1:
      config_.UpdateProxySettings(false, false, CString(), CString());
      break;
    case 2:
      config_.UpdateProxySettings(true, true, CString(GetDlgItemText(kManualAddress)),
                                  CString(GetDlgItemText(kManualList)));
      break;
    default:
      break;
  }
}
