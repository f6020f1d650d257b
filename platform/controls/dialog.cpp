// The headless dialog model and its modal loop.
#include "platform/controls/dialog.h"
#include "platform/controls/edit_control.h"

#include <cstdlib>
#include <mutex>

#include "platform/controls/tree_control.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"

namespace lumora {

namespace {

std::mutex g_driver_mu;
ModalDriver* g_driver = new ModalDriver;  // guarded by g_driver_mu

ModalDriver CurrentDriver() {
  std::lock_guard<std::mutex> l(g_driver_mu);
  return *g_driver;
}

}  // namespace

void SetModalDriver(ModalDriver driver) {
  std::lock_guard<std::mutex> l(g_driver_mu);
  *g_driver = std::move(driver);
}

ScopedModalDriver::ScopedModalDriver(ModalDriver driver) {
  std::lock_guard<std::mutex> l(g_driver_mu);
  previous_ = std::move(*g_driver);
  *g_driver = std::move(driver);
}

ScopedModalDriver::~ScopedModalDriver() { SetModalDriver(std::move(previous_)); }

DialogModel::DialogModel(UINT template_id, std::string title)
    : template_id_(template_id), title_(std::move(title)) {}

DialogModel::~DialogModel() {
  if (hwnd_ != 0) {
    // The window must not call into a half-destroyed object.
    SetWindowHandler(hwnd_, nullptr);
    DestroyWindow(hwnd_);
  }
}

void DialogModel::AddControl(UINT id, const char* class_name, const char* text, DWORD style) {
  Control c{id, class_name != nullptr ? class_name : "", text != nullptr ? text : "", style};
  controls_.push_back(c);
  if (hwnd_ != 0) MakeControl(c);
}

void DialogModel::MakeControl(const Control& c) {
  CreateWindowEx(0, c.class_name.c_str(), c.text.c_str(), c.style | WS_CHILD | WS_VISIBLE, 0, 0, 0,
                 0, hwnd_, c.id);
}

bool DialogModel::Create(HWND parent, bool child) {
  if (hwnd_ != 0) return false;
  ended_ = false;
  result_ = 0;
  // A top-level dialog shows only once its controls are made and it is
  // initialised, so nobody sees or presses a box half made.
  const DWORD style = child ? WS_CHILD : WS_POPUP;
  hwnd_ = CreateWindowWithHandler("#32770", title_.c_str(), style, child ? parent : 0, 0,
                                  [this](HWND h, UINT m, WPARAM w, LPARAM l) {
                                    if (hwnd_ == 0)
                                      hwnd_ = h;  // WM_CREATE comes before CreateWindow returns
                                    return WindowProc(m, w, l);
                                  });
  if (hwnd_ == 0) return false;
  for (const Control& c : controls_) MakeControl(c);
  SendMessage(hwnd_, WM_INITDIALOG, 0, 0);
  if (!child && !ended_ && hwnd_ != 0) ShowWindow(hwnd_, SW_SHOW);
  return true;
}

INT DialogModel::DoModal(HWND parent) {
  if (parent == 0) parent = default_parent_;
  const bool parent_was_enabled = parent != 0 && IsWindowEnabled(parent);
  if (!Create(parent, false)) return -1;
  if (parent_was_enabled) EnableWindow(parent, FALSE);
  if (!ended_) {
    if (ModalDriver driver = CurrentDriver()) driver(*this);
  }
  const INT result = RunModalLoop();
  if (parent_was_enabled) EnableWindow(parent, TRUE);
  if (hwnd_ != 0) {
    DestroyWindow(hwnd_);
    hwnd_ = 0;
    published_ = false;
  }
  return result;
}

INT DialogModel::RunModalLoop() {
  while (!ended_) {
    MSG msg;
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(static_cast<INT>(msg.wParam));
        ended_ = true;
        result_ = -1;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
      continue;
    }
    if (default_answer_) {
      // Registered before the check, so that the end of watching wakes us.
      PersonWait wait;
      if (!PersonWatching()) {
        EndDialog(*default_answer_);
        break;
      }
      // A view of another process reaches the window through its endpoint.
      if (!published_ && hwnd_ != 0 && GetParent(hwnd_) == 0) published_ = PublishWindow(hwnd_);
      WaitMessageOrPerson();
      continue;
    }
    WaitMessage();
  }
  return result_;
}

void DialogModel::EndDialog(INT result) {
  ended_ = true;
  result_ = result;
  // Ended by a message another thread sent: the modal loop waits for
  // posted input, so give it some to look again.
  if (InSendMessage()) PostThreadMessage(CurrentThreadId(), WM_NULL, 0, 0);
}

HWND DialogModel::GetDlgItem(UINT id) const {
  return hwnd_ != 0 ? ::GetDlgItem(hwnd_, static_cast<INT>(id)) : 0;
}

void DialogModel::SetDlgItemText(UINT id, const std::string& text) {
  if (HWND h = GetDlgItem(id)) SetWindowText(h, text.c_str());
}

std::string DialogModel::GetDlgItemText(UINT id) const {
  auto info = DescribeWindow(GetDlgItem(id));
  return info ? info->text : std::string();
}

void DialogModel::SetDlgItemInt(UINT id, INT value) { SetDlgItemText(id, std::to_string(value)); }

INT DialogModel::GetDlgItemInt(UINT id, bool* ok) const {
  const std::string text = GetDlgItemText(id);
  char* end = nullptr;
  const long v = text.empty() ? 0 : strtol(text.c_str(), &end, 10);
  const bool valid =
      !text.empty() && end != nullptr && *end == '\0' && v >= INT32_MIN && v <= INT32_MAX;
  if (ok != nullptr) *ok = valid;
  return valid ? static_cast<INT>(v) : 0;
}

void DialogModel::CheckDlgButton(UINT id, INT check) {
  if (HWND h = GetDlgItem(id)) SetCheck(h, check);
}

INT DialogModel::IsDlgButtonChecked(UINT id) const { return GetCheck(GetDlgItem(id)); }

void DialogModel::EnableControl(UINT id, bool enable) {
  if (HWND h = GetDlgItem(id)) EnableWindow(h, enable ? TRUE : FALSE);
}

bool DialogModel::IsControlEnabled(UINT id) const { return IsWindowEnabled(GetDlgItem(id)); }

void DialogModel::ShowControl(UINT id, bool show) {
  if (HWND h = GetDlgItem(id)) ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

bool DialogModel::IsControlVisible(UINT id) const { return IsWindowVisible(GetDlgItem(id)); }

INT DialogModel::AddItem(UINT id, const std::string& item) {
  return AddListItem(GetDlgItem(id), item);
}

std::vector<std::string> DialogModel::Items(UINT id) const { return GetListItems(GetDlgItem(id)); }

void DialogModel::ResetItems(UINT id) { ResetList(GetDlgItem(id)); }

bool DialogModel::SetSelection(UINT id, INT index) {
  return SetListSelection(GetDlgItem(id), index);
}

INT DialogModel::Selection(UINT id) const { return GetListSelection(GetDlgItem(id)); }

void DialogModel::SetRange(UINT id, const RangeState& state) {
  SetRangeState(GetDlgItem(id), state);
}

RangeState DialogModel::Range(UINT id) const { return GetRangeState(GetDlgItem(id)); }

bool DialogModel::SetItemCheck(UINT id, INT index, INT check) {
  return lumora::SetItemCheck(GetDlgItem(id), index, check);
}

INT DialogModel::ItemCheck(UINT id, INT index) const { return GetItemCheck(GetDlgItem(id), index); }

bool DialogModel::SetItemData(UINT id, INT index, LONG data) {
  return lumora::SetItemData(GetDlgItem(id), index, data);
}

LONG DialogModel::ItemData(UINT id, INT index) const { return GetItemData(GetDlgItem(id), index); }

HWND DialogModel::UsableControl(UINT id) const {
  HWND control = GetDlgItem(id);
  if (control == 0 || !IsWindowEnabled(control) || !IsWindowVisible(control)) return 0;
  return control;
}

LRESULT DialogModel::Notify(UINT id, UINT code) {
  NMHDR header{GetDlgItem(id), id, code};
  ScopedParam p(&header);
  return SendMessage(hwnd_, WM_NOTIFY, id, p.param());
}

bool DialogModel::SelectLine(UINT id, INT index) {
  HWND control = UsableControl(id);
  if (control == 0 || !SetListSelection(control, index)) return false;
  SendMessage(hwnd_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), LBN_SELCHANGE),
              static_cast<LPARAM>(control));
  return true;
}

bool DialogModel::ToggleLineCheck(UINT id, INT index) {
  HWND control = UsableControl(id);
  if (control == 0 || index < 0 || static_cast<size_t>(index) >= GetListItems(control).size()) {
    return false;
  }
  if (GetListSelection(control) != index) SelectLine(id, index);
  lumora::SetItemCheck(control, index, GetItemCheck(control, index) != 0 ? 0 : 1);
  SendMessage(hwnd_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), CLBN_CHKCHANGE),
              static_cast<LPARAM>(control));
  return true;
}

bool DialogModel::PickTab(UINT id, INT index) {
  HWND control = UsableControl(id);
  if (control == 0 || index < 0 || static_cast<size_t>(index) >= GetListItems(control).size()) {
    return false;
  }
  if (Notify(id, TCN_SELCHANGING) != 0) return false;
  SetListSelection(control, index);
  Notify(id, TCN_SELCHANGE);
  return true;
}

bool DialogModel::ClickTreeItem(UINT id, uint32_t item, UINT where) {
  HWND control = UsableControl(id);
  if (control == 0) return false;
  TreeSetPointer(control, item, where);
  Notify(id, NM_CLICK);
  return true;
}

bool DialogModel::TypeAndLeave(UINT id, const std::string& text) {
  HWND control = UsableControl(id);
  if (control == 0) return false;
  SetWindowText(control, TypedText(control, text).c_str());
  SendMessage(hwnd_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), EN_KILLFOCUS),
              static_cast<LPARAM>(control));
  return true;
}

bool DialogModel::PressF1(UINT id) {
  HWND control = GetDlgItem(id);
  if (hwnd_ == 0 || control == 0) return false;
  HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, static_cast<INT>(id), control, 0, POINT{0, 0}};
  ScopedParam p(&info);
  SendMessage(hwnd_, WM_HELP, 0, p.param());
  return true;
}

bool DialogModel::RightClick(UINT id) {
  HWND control = GetDlgItem(id);
  if (hwnd_ == 0 || control == 0) return false;
  SendMessage(hwnd_, WM_CONTEXTMENU, control, 0);
  return true;
}

bool DialogModel::Click(UINT id) {
  if (hwnd_ == 0) return false;
  HWND control = GetDlgItem(id);
  if (id != IDOK && id != IDCANCEL) {
    if (control == 0 || !IsWindowEnabled(control) || !IsWindowVisible(control)) return false;
  } else if (control != 0 && !IsWindowEnabled(control)) {
    return false;
  }
  SendMessage(hwnd_, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
              static_cast<LPARAM>(control));
  return true;
}

void DialogModel::OnCommandId(UINT id, std::function<void()> handler) {
  command_handlers_[id] = std::move(handler);
}

void DialogModel::OnMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler) {
  message_handlers_[message] = std::move(handler);
}

BOOL DialogModel::OnCommand(WPARAM wparam, LPARAM) {
  const UINT id = LOWORD(wparam);
  auto it = command_handlers_.find(id);
  if (it != command_handlers_.end()) {
    it->second();
    return TRUE;
  }
  if (id == IDOK) {
    OnOK();
    return TRUE;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return TRUE;
  }
  return FALSE;
}

LRESULT DialogModel::WindowProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCDESTROY) {
    hwnd_ = 0;  // the window is gone, with its parent or by itself
    return 0;
  }
  auto it = message_handlers_.find(message);
  if (it != message_handlers_.end()) return it->second(wparam, lparam);
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog();
    case WM_COMMAND:
      OnCommand(wparam, lparam);
      return 0;
    case WM_CLOSE:
      OnCancel();
      return 0;
    case WM_DESTROY:
      OnDestroy();
      return 0;
    case WM_NOTIFY: {
      const auto* header = static_cast<const NMHDR*>(ParamToPointer(lparam));
      return header != nullptr ? OnNotify(static_cast<UINT>(wparam), *header) : 0;
    }
    default:
      return DefWindowProc(hwnd_, message, wparam, lparam);
  }
}

}  // namespace lumora
