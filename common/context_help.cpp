// The context-help bases (see context_help.h).
#include "common/context_help.h"

#include "common/common_library.h"
#include "common/messages.h"
#include "platform/controls/help.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"

namespace {

// Answers WM_HELP and WM_CONTEXTMENU from `ids`; false for other messages.
bool AnswerHelp(UINT message, WPARAM wparam, LPARAM lparam, const DWORD* ids) {
  if (message == WM_HELP) {
    const auto* info = static_cast<const HELPINFO*>(lumora::ParamToPointer(lparam));
    if (info != nullptr) WinHelp(info->hItemHandle, GetHelpFilePath(), HELP_WM_HELP, ids);
    return true;
  }
  if (message == WM_CONTEXTMENU) {
    WinHelp(static_cast<HWND>(wparam), GetHelpFilePath(), HELP_CONTEXTMENU, ids);
    return true;
  }
  return false;
}

}  // namespace

CContextHelpDialog::CContextHelpDialog(UINT template_id, HWND parent, std::string title)
    : DialogModel(template_id, std::move(title)) {
  SetDefaultParent(parent);
}

CContextHelpDialog::CContextHelpDialog(const char* template_name, HWND parent)
    : DialogModel(0), template_name_(template_name != nullptr ? template_name : "") {
  SetDefaultParent(parent);
}

BOOL CContextHelpDialog::OnInitDialog() {
  DialogModel::OnInitDialog();
  return TRUE;
}

LRESULT CContextHelpDialog::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (AnswerHelp(message, wparam, lparam, GetHelpIDs())) return 0;
  return DialogModel::WindowProc(message, wparam, lparam);
}

LRESULT CCSPropertyPage::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (AnswerHelp(message, wparam, lparam, GetHelpIDs())) return 0;
  return PropertyPageModel::WindowProc(message, wparam, lparam);
}

CContextHelpPropertySheet::CContextHelpPropertySheet(std::string caption, UINT first_page)
    : PropertySheetModel(std::move(caption)) {
  AddControl(IDHELP, "Button", tiv_cmn::CommonString(tiv_cmn::kStrHelp));
  SetStartPage(static_cast<int>(first_page));
}

CContextHelpPropertySheet::CContextHelpPropertySheet(std::string caption, HWND parent,
                                                     UINT first_page)
    : CContextHelpPropertySheet(std::move(caption), first_page) {
  SetDefaultParent(parent);
}

LRESULT CContextHelpPropertySheet::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_HELP || message == WM_CONTEXTMENU) {
    const int active = active_index();
    if (active >= 0 && page(active)->hwnd() != 0) {
      SendMessage(page(active)->hwnd(), message, wparam, lparam);
    }
    return 0;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDHELP && HIWORD(wparam) == BN_CLICKED) {
    WinHelp(hwnd(), GetHelpFilePath(), HELP_FINDER, nullptr);
    return 0;
  }
  return PropertySheetModel::WindowProc(message, wparam, lparam);
}
