// The MAPI agent's settings page (see CPropPage.h).
#include "agents/mapi/agent/CPropPage.h"

#include "agents/mapi/mapi_strings.h"
#include "common/common_library.h"
#include "platform/controls/help.h"
#include "platform/windows/message_param.h"

namespace mapi_agent {

namespace {

const DWORD kHelpIds[] = {
    CPropPage::kProfiles, 1525, CPropPage::kIpps, 1526, CPropPage::kPublic, 1527, 0, 0};

}  // namespace

CPropPage::CPropPage(std::shared_ptr<CMAPIRegistry> registry)
    : PropertyPageModel(kTemplate), registry_(std::move(registry)), enabled_(registry_ != nullptr) {
  AddControl(kProfiles, kCheckListClass);
  AddControl(kIpps, "Button", mapi::MapiString(mapi::kStrPasswordStores));
  AddControl(kPublic, "Button", mapi::MapiString(mapi::kStrPublicFolders));
  AddControl(kLabel, "Static", mapi::MapiString(mapi::kStrProfilesLabel));
  AddControl(IDOK, "Button", mapi::MapiString(mapi::kStrOk));
  AddControl(IDCANCEL, "Button", mapi::MapiString(mapi::kStrCancel));
}

BOOL CPropPage::OnInitDialog() {
  PropertyPageModel::OnInitDialog();
  ShowControl(IDOK, false);
  ShowControl(IDCANCEL, false);
  if (!enabled_) {
    for (UINT id : {kIpps, kPublic, kProfiles}) EnableControl(id, false);
  }
  return TRUE;
}

LRESULT CPropPage::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HELP) {
    const auto* info = static_cast<const HELPINFO*>(lumora::ParamToPointer(lparam));
    if (info != nullptr) WinHelp(info->hItemHandle, GetHelpFilePath(), HELP_WM_HELP, kHelpIds);
    return TRUE;
  }
  return PropertyPageModel::WindowProc(message, wparam, lparam);
}

HRESULT CPropPage::Refresh() {
  if (!enabled_) return E_FAIL;
  CheckDlgButton(kIpps, registry_->GetIPPS() == 1 ? 1 : 0);
  CheckDlgButton(kPublic, registry_->GetPublic() == 1 ? 1 : 0);
  std::vector<std::string> names;
  const HRESULT hr = ReadProfileNames(&names);
  if (FAILED(hr)) return hr;
  ResetItems(kProfiles);
  for (const std::string& name : names) {
    const INT index = AddItem(kProfiles, name);
    SetItemCheck(kProfiles, index, registry_->GetProfileState(name) == 1 ? 1 : 0);
  }
  return S_OK;
}

int32_t CPropPage::Validate(bool save) {
  if (!enabled_) return 1;
  const std::vector<std::string> names = Items(kProfiles);
  for (size_t i = 0; i < names.size(); ++i) {
    registry_->SetProfileState(names[i], ItemCheck(kProfiles, static_cast<INT>(i)) != 0 ? 1u : 0u);
  }
  if (save) {
    registry_->SetIPPS(IsDlgButtonChecked(kIpps) != 0 ? 1u : 0u);
    registry_->SetPublic(IsDlgButtonChecked(kPublic) != 0 ? 1u : 0u);
  }
  return 1;
}

}  // namespace mapi_agent
