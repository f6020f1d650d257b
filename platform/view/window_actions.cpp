// A person's actions on view pages (see window_actions.h).
#include "platform/view/window_actions.h"
#include "platform/controls/edit_control.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/menu.h"
#include "platform/controls/notify_icon.h"
#include "platform/controls/tree_control.h"
#include "platform/view/window_pages.h"
#include "platform/windows/keyboard.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"
#include "platform/windows/window_wire.h"

namespace lumora::view {

namespace {

// How long a request waits for the handlers of its action.
constexpr auto kSettle = std::chrono::milliseconds(1500);
// A person cannot type into an edit of this style.
constexpr DWORD kReadOnly = 0x0800;  // ES_READONLY

bool Number(const std::map<std::string, std::string>& fields, const char* name, long long lo,
            long long hi, long long* out) {
  auto it = fields.find(name);
  if (it == fields.end() || it->second.empty() || it->second.size() > 11) return false;
  long long v = 0;
  size_t i = 0;
  const bool negative = it->second[0] == '-';
  if (negative) i = 1;
  if (i == it->second.size()) return false;
  for (; i < it->second.size(); ++i) {
    const char c = it->second[i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

std::string Field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

// The control and every window above it are enabled and shown.
bool Usable(HWND control) {
  for (HWND h = control; h != 0; h = GetParent(h)) {
    if (!IsWindowEnabled(h) || !IsWindowVisible(h)) return false;
  }
  return true;
}

// Runs `work` on a thread of its own and waits a moment for it to end.
void RunAndSettle(std::function<void()> work) {
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;  // guarded by mu
  };
  auto shared = std::make_shared<Shared>();
  std::thread([shared, work = std::move(work)] {
    work();
    std::lock_guard<std::mutex> l(shared->mu);
    shared->done = true;
    shared->cv.notify_all();
  }).detach();
  std::unique_lock<std::mutex> l(shared->mu);
  shared->cv.wait_for(l, kSettle, [&] { return shared->done; });
}

void Command(HWND parent, UINT id, WORD code, HWND control) {
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
              static_cast<LPARAM>(control));
}

LRESULT Notify(HWND parent, UINT id, UINT code, HWND control) {
  NMHDR header{control, id, code};
  ScopedParam p(&header);
  return SendMessage(parent, WM_NOTIFY, id, p.param());
}

// An automatic radio button checks itself and clears the automatic radio
// buttons around it among its siblings.
void CheckRadio(HWND control) {
  const HWND parent = GetParent(control);
  const std::vector<HWND> siblings = ListWindows(parent);
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != control) ++at;
  auto is_radio = [](HWND h) {
    auto info = DescribeWindow(h);
    return info && info->class_name == "Button" &&
           (info->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
  };
  for (size_t i = at; i < siblings.size() && is_radio(siblings[i]); ++i) SetCheck(siblings[i], 0);
  for (size_t i = at; i-- > 0 && is_radio(siblings[i]);) SetCheck(siblings[i], 0);
  SetCheck(control, 1);
}

// A combo box with a field a person types in.
bool TypedCombo(const std::string& control_kind, DWORD style) {
  const DWORD type = style & CBS_TYPEMASK;
  return control_kind == "combo" && (type == CBS_SIMPLE || type == CBS_DROPDOWN);
}

bool DropDownList(const std::string& control_kind, DWORD style) {
  return control_kind == "combo" && (style & CBS_TYPEMASK) == CBS_DROPDOWNLIST;
}

// The button Enter presses for a person typing in `control`: the nearest
// enabled, shown default push button of the dialogs it is in, else their
// OK button; 0 when there is none.
HWND DefaultButton(HWND control) {
  for (bool ok_button : {false, true}) {
    int depth = 0;
    for (HWND dialog = GetParent(control); dialog != 0 && depth < 32;
         dialog = GetParent(dialog), ++depth) {
      for (HWND child : ListWindows(dialog)) {
        auto info = DescribeWindow(child);
        if (!info || info->class_name != "Button" || !Usable(child)) continue;
        const DWORD type = info->style & BS_TYPEMASK;
        if (ok_button ? info->id == static_cast<UINT>(IDOK) && type <= BS_DEFPUSHBUTTON
                      : type == BS_DEFPUSHBUTTON) {
          return child;
        }
      }
    }
  }
  return 0;
}

bool Fail(std::string* error, const char* text) {
  *error = text;
  return false;
}

// Another process's control: every step runs in its process through the
// endpoint of its published tree.
void RemoteCommand(HWND parent, UINT id, WORD code, HWND control) {
  LRESULT ignored = 0;
  internal::RemoteSendInTree(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), code),
                             static_cast<LPARAM>(control), &ignored);
}

LRESULT RemoteNotify(HWND parent, UINT id, UINT code, HWND control) {
  NMHDR header{control, id, code};
  ScopedParam p(&header);
  LRESULT result = 0;
  internal::RemoteSendInTree(parent, WM_NOTIFY, id, p.param(), &result);
  return result;
}

bool RemoteUsable(HWND control) {
  HWND h = control;
  for (int depth = 0; h != 0 && depth < 32; ++depth) {
    auto w = internal::DescribeRemoteWindow(h);
    if (!w || (w->style & WS_VISIBLE) == 0 || (w->style & WS_DISABLED) != 0) return false;
    h = w->parent;
  }
  return h == 0;
}

bool IsAutoRadio(HWND h) {
  auto w = internal::DescribeRemoteWindow(h);
  return w && w->class_name == "Button" && (w->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON;
}

void RemoteCheckRadio(HWND control, HWND parent) {
  std::vector<HWND> siblings;
  for (HWND h = 0; siblings.size() < 1000;) {
    h = internal::RemoteFindChild(parent, h, nullptr, nullptr);
    if (h == 0) break;
    siblings.push_back(h);
  }
  size_t at = 0;
  while (at < siblings.size() && siblings[at] != control) ++at;
  for (size_t i = at + 1; i < siblings.size() && IsAutoRadio(siblings[i]); ++i) {
    internal::RemoteChangeControl(siblings[i], internal::kChangeCheck, 0, 0, {});
  }
  for (size_t i = at; i-- > 0 && IsAutoRadio(siblings[i]);) {
    internal::RemoteChangeControl(siblings[i], internal::kChangeCheck, 0, 0, {});
  }
  internal::RemoteChangeControl(control, internal::kChangeCheck, 1, 0, {});
}

// DefaultButton for a control of another process's published tree.
HWND RemoteDefaultButton(HWND control) {
  for (bool ok_button : {false, true}) {
    auto info = internal::DescribeRemoteWindow(control);
    for (int depth = 0; info && info->parent != 0 && depth < 32; ++depth) {
      const HWND dialog = info->parent;
      HWND child = 0;
      for (size_t n = 0; n < 1000; ++n) {
        child = internal::RemoteFindChild(dialog, child, nullptr, nullptr);
        if (child == 0) break;
        auto w = internal::DescribeRemoteWindow(child);
        if (!w || w->class_name != "Button" || !RemoteUsable(child)) continue;
        const DWORD type = w->style & BS_TYPEMASK;
        if (ok_button ? w->id == static_cast<UINT>(IDOK) && type <= BS_DEFPUSHBUTTON
                      : type == BS_DEFPUSHBUTTON) {
          return child;
        }
      }
      info = internal::DescribeRemoteWindow(dialog);
    }
  }
  return 0;
}

bool PerformRemoteAction(const std::string& kind, HWND target,
                         const std::map<std::string, std::string>& fields, std::string* error) {
  auto info = internal::DescribeRemoteWindow(target);
  if (!info || info->parent == 0 || !SameInstallation(info->process_id)) {
    return Fail(error, "no such control");
  }
  if (!RemoteUsable(target)) return Fail(error, "the control is disabled or not shown");
  auto state = internal::RemoteState(target);
  if (!state) return Fail(error, "no such control");
  const HWND parent = info->parent;
  const UINT id = info->id;
  const std::string control_kind = ControlKind(info->class_name, info->style);
  const INT items = static_cast<INT>(state->items.size());
  using internal::RemoteChangeControl;

  if (kind == "click") {
    if (control_kind != "button" && control_kind != "check box" && control_kind != "radio") {
      return Fail(error, "not a button");
    }
    const DWORD type = info->style & BS_TYPEMASK;
    const INT check = state->check;
    RunAndSettle([=] {
      if (type == BS_AUTOCHECKBOX) {
        RemoteChangeControl(target, internal::kChangeCheck, check != 0 ? 0 : 1, 0, {});
      }
      if (type == BS_AUTORADIOBUTTON) RemoteCheckRadio(target, parent);
      RemoteCommand(parent, id, BN_CLICKED, target);
    });
    return true;
  }
  if (kind == "text") {
    const bool combo = TypedCombo(control_kind, info->style);
    if (control_kind != "edit" && !combo) return Fail(error, "not an edit");
    if (!combo && (info->style & kReadOnly)) return Fail(error, "the edit is read-only");
    auto it = fields.find("v");
    if (it == fields.end()) return Fail(error, "no text");
    if (it->second.size() > internal::kMaxWireText) return Fail(error, "the text is too long");
    const std::string text = it->second;
    const bool enter = Field(fields, "k") == "enter";
    RunAndSettle([=] {
      RemoteChangeControl(target, internal::kChangeText, 0, 0, text);
      if (combo) {
        RemoteCommand(parent, id, CBN_EDITCHANGE, target);
      } else {
        RemoteCommand(parent, id, EN_CHANGE, target);
        RemoteCommand(parent, id, EN_KILLFOCUS, target);
      }
      if (!enter) return;
      if (const HWND button = RemoteDefaultButton(target)) {
        if (auto b = internal::DescribeRemoteWindow(button)) {
          RemoteCommand(b->parent, b->id, BN_CLICKED, button);
        }
      }
    });
    return true;
  }
  if (kind == "drop") {
    if (!DropDownList(control_kind, info->style)) return Fail(error, "not a drop-down list");
    RunAndSettle([=] { RemoteChangeControl(target, internal::kChangeFaceClick, 0, 0, {}); });
    return true;
  }
  if (kind == "pick" || kind == "check" || kind == "open" || kind == "tab") {
    long long index = -1;
    if (!Number(fields, "i", 0, items - 1, &index)) return Fail(error, "no such line");
    const INT line = static_cast<INT>(index);
    if (kind == "tab") {
      if (control_kind != "tab") return Fail(error, "not a tab control");
      RunAndSettle([=] {
        if (RemoteNotify(parent, id, TCN_SELCHANGING, target) != 0) return;
        RemoteChangeControl(target, internal::kChangeSelection, static_cast<WPARAM>(line), 0, {});
        RemoteNotify(parent, id, TCN_SELCHANGE, target);
      });
      return true;
    }
    if (control_kind == "combo") {
      if (kind != "pick") return Fail(error, "not a list");
      RunAndSettle([=] {
        RemoteChangeControl(target, internal::kChangeSelection, static_cast<WPARAM>(line), 0, {});
        RemoteCommand(parent, id, CBN_SELCHANGE, target);
      });
      return true;
    }
    if (control_kind != "list" && control_kind != "check list") return Fail(error, "not a list");
    // A plain list has no boxes to tick.
    if (kind == "check" && control_kind != "check list") return Fail(error, "not a check list");
    const bool list_view = info->class_name == "SysListView32";
    const INT selection = state->selection;
    const INT item_check = state->item_checks[static_cast<size_t>(line)];
    RunAndSettle([=] {
      if (selection != line || kind == "pick") {
        RemoteChangeControl(target, internal::kChangeSelection, static_cast<WPARAM>(line), 0, {});
        RemoteCommand(parent, id, LBN_SELCHANGE, target);
      }
      if (kind == "check") {
        RemoteChangeControl(target, internal::kChangeItemCheck, static_cast<WPARAM>(line),
                            item_check != 0 ? 0 : 1, {});
        RemoteCommand(parent, id, CLBN_CHKCHANGE, target);
      } else if (kind == "open") {
        if (list_view) {
          RemoteNotify(parent, id, NM_DBLCLK, target);
        } else {
          RemoteCommand(parent, id, LBN_DBLCLK, target);
        }
      }
    });
    return true;
  }
  if (kind == "range") {
    if (control_kind != "spin" && control_kind != "slider") return Fail(error, "not a range");
    long long pos = 0;
    if (!Number(fields, "v", state->min, state->max, &pos)) return Fail(error, "out of range");
    if (!RemoteChangeControl(target, internal::kChangeRange, static_cast<WPARAM>(pos), 0, {})) {
      return Fail(error, "no such control");
    }
    return true;
  }
  if (kind == "tree") {
    if (control_kind != "tree") return Fail(error, "not a tree");
    long long row = 0;
    if (!Number(fields, "i", 0, items - 1, &row)) return Fail(error, "no such item");
    const UINT where = Field(fields, "p") == "box" ? TVHT_ONITEMSTATEICON : TVHT_ONITEMLABEL;
    RunAndSettle([=] {
      if (RemoteChangeControl(target, internal::kChangeTreePointer, static_cast<WPARAM>(row),
                              static_cast<LPARAM>(where), {})) {
        RemoteNotify(parent, id, NM_CLICK, target);
      }
    });
    return true;
  }
  return Fail(error, "no such action");
}

}  // namespace

bool PerformAction(const std::string& kind, HWND target,
                   const std::map<std::string, std::string>& fields, std::string* error) {
  if (kind == "tray") {
    long long id = 0;
    if (!Number(fields, "i", 0, UINT32_MAX, &id)) return Fail(error, "no such icon");
    const std::string how = Field(fields, "m");
    for (const NotifyIcon& icon : NotifyIcons()) {
      if (icon.owner != target || icon.id != id) continue;
      if (how != "menu" && how != "open") return Fail(error, "no such click");
      // The shell posts: the program's menu loop must not hold this request.
      PostMessage(icon.owner, icon.callback_message, icon.id,
                  how == "menu" ? WM_RBUTTONUP : WM_LBUTTONDBLCLK);
      return true;
    }
    return Fail(error, "no such icon");
  }
  if (kind == "menu") {
    long long serial = 0, item = 0;
    if (!Number(fields, "s", 1, UINT32_MAX, &serial) || !Number(fields, "i", 0, 0xFFFF, &item)) {
      return Fail(error, "no such menu item");
    }
    for (const OpenMenu& menu : OpenMenus()) {
      if (menu.serial != serial || menu.owner != target) continue;
      bool choosable = item == 0;  // dismissing
      for (const OpenMenuItem& it : menu.items) {
        choosable |= it.id == item && !it.separator && !it.popup &&
                     (it.state & (MF_GRAYED | MF_DISABLED)) == 0;
      }
      if (!choosable) return Fail(error, "the item cannot be chosen");
      ChooseInOpenMenu(static_cast<uint32_t>(serial), static_cast<UINT>(item));
      return true;
    }
    return Fail(error, "no such menu");
  }

  auto info = DescribeWindow(target);
  if (!info) return PerformRemoteAction(kind, target, fields, error);
  if (kind == "system") {
    long long item = 0;
    Menu* menu = info->parent == 0 ? GetSystemMenu(target, FALSE) : nullptr;
    if (menu == nullptr || !Number(fields, "i", 1, 0xFFFF, &item) ||
        (menu->GetMenuState(static_cast<UINT>(item), MF_BYCOMMAND) &
         (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) != 0) {
      return Fail(error, "the item cannot be chosen");
    }
    // Posted, as the window's menu loop does: what it opens waits for the
    // person, not this request.
    PostMessage(target, WM_SYSCOMMAND, static_cast<WPARAM>(item), 0);
    return true;
  }
  if (info->parent == 0) return Fail(error, "no such control");
  if (!Usable(target)) return Fail(error, "the control is disabled or not shown");
  const HWND parent = info->parent;
  const UINT id = info->id;
  const std::string control_kind = ControlKind(info->class_name, info->style);
  const INT items = static_cast<INT>(info->items.size());
  long long index = -1;

  if (kind == "click") {
    if (control_kind != "button" && control_kind != "check box" && control_kind != "radio") {
      return Fail(error, "not a button");
    }
    const DWORD type = info->style & BS_TYPEMASK;
    const bool ctrl = Field(fields, "k") == "ctrl";
    RunAndSettle([=] {
      if (type == BS_AUTOCHECKBOX) SetCheck(target, GetCheck(target) != 0 ? 0 : 1);
      if (type == BS_AUTORADIOBUTTON) CheckRadio(target);
      // Held until the handlers have run, as a person's hand would be.
      std::optional<ScopedKeyDown> held;
      if (ctrl) held.emplace(VK_CONTROL);
      Command(parent, id, BN_CLICKED, target);
    });
    return true;
  }
  if (kind == "text") {
    const bool combo = TypedCombo(control_kind, info->style);
    if (control_kind != "edit" && !combo) return Fail(error, "not an edit");
    if (!combo && (info->style & kReadOnly)) return Fail(error, "the edit is read-only");
    auto it = fields.find("v");
    if (it == fields.end()) return Fail(error, "no text");
    const std::string text = it->second;
    const bool enter = Field(fields, "k") == "enter";
    RunAndSettle([=] {
      SetWindowText(target, TypedText(target, text).c_str());
      if (combo) {
        Command(parent, id, CBN_EDITCHANGE, target);
      } else {
        Command(parent, id, EN_CHANGE, target);
        // The person has left the field, or pressed Enter in it.
        Command(parent, id, EN_KILLFOCUS, target);
      }
      if (!enter) return;
      if (const HWND button = DefaultButton(target)) {
        Command(GetParent(button), static_cast<UINT>(GetDlgCtrlID(button)), BN_CLICKED, button);
      }
    });
    return true;
  }
  if (kind == "drop") {
    if (!DropDownList(control_kind, info->style)) return Fail(error, "not a drop-down list");
    RunAndSettle([=] {
      PostMessage(target, WM_LBUTTONDOWN, 0, 0);
      PostMessage(target, WM_LBUTTONUP, 0, 0);
    });
    return true;
  }
  if (kind == "pick" || kind == "check" || kind == "open" || kind == "tab") {
    if (!Number(fields, "i", 0, items - 1, &index)) return Fail(error, "no such line");
    const INT line = static_cast<INT>(index);
    if (kind == "tab") {
      if (control_kind != "tab") return Fail(error, "not a tab control");
      RunAndSettle([=] {
        if (Notify(parent, id, TCN_SELCHANGING, target) != 0) return;
        SetListSelection(target, line);
        Notify(parent, id, TCN_SELCHANGE, target);
      });
      return true;
    }
    if (control_kind == "combo") {
      if (kind != "pick") return Fail(error, "not a list");
      RunAndSettle([=] {
        SetListSelection(target, line);
        Command(parent, id, CBN_SELCHANGE, target);
      });
      return true;
    }
    if (control_kind != "list" && control_kind != "check list") return Fail(error, "not a list");
    // A plain list has no boxes to tick.
    if (kind == "check" && control_kind != "check list") return Fail(error, "not a check list");
    const bool list_view = info->class_name == "SysListView32";
    RunAndSettle([=] {
      if (GetListSelection(target) != line || kind == "pick") {
        SetListSelection(target, line);
        Command(parent, id, LBN_SELCHANGE, target);
      }
      if (kind == "check") {
        SetItemCheck(target, line, GetItemCheck(target, line) != 0 ? 0 : 1);
        Command(parent, id, CLBN_CHKCHANGE, target);
      } else if (kind == "open") {
        if (list_view) {
          Notify(parent, id, NM_DBLCLK, target);
        } else {
          Command(parent, id, LBN_DBLCLK, target);
        }
      }
    });
    return true;
  }
  if (kind == "tree") {
    long long item = 0;
    if (control_kind != "tree") return Fail(error, "not a tree");
    TVITEM probe;
    probe.mask = TVIF_PARAM;
    if (!Number(fields, "i", 1, UINT32_MAX, &item)) return Fail(error, "no such item");
    probe.hItem = static_cast<HTREEITEM>(item);
    if (!TreeGetItem(target, &probe)) return Fail(error, "no such item");
    const UINT where = Field(fields, "p") == "box" ? TVHT_ONITEMSTATEICON : TVHT_ONITEMLABEL;
    RunAndSettle([=] {
      TreeSetPointer(target, static_cast<HTREEITEM>(item), where);
      Notify(parent, id, NM_CLICK, target);
    });
    return true;
  }
  if (kind == "range") {
    if (control_kind != "spin" && control_kind != "slider") return Fail(error, "not a range");
    long long pos = 0;
    RangeState r = GetRangeState(target);
    if (!Number(fields, "v", r.min, r.max, &pos)) return Fail(error, "out of range");
    r.pos = static_cast<INT>(pos);
    SetRangeState(target, r);
    return true;
  }
  return Fail(error, "no such action");
}

}  // namespace lumora::view
