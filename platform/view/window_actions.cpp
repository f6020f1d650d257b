// A person's actions on view pages (see window_actions.h). Each action is
// a row of kActions: its name, what it needs of its target, and its
// handler for a control of this process and for one of another process.
// The handlers check what the page sent, then take their steps on the
// control through Steps, which reach either process.
#include "platform/view/window_actions.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/edit_control.h"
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

// The button Enter presses in the dialogs from `from` outward: the
// nearest enabled, shown default push button, else their OK button; 0 when
// there is none.
HWND DefaultButton(HWND from) {
  for (bool ok_button : {false, true}) {
    int depth = 0;
    for (HWND dialog = from; dialog != 0 && depth < 32; dialog = GetParent(dialog), ++depth) {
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

// DefaultButton in another process's published tree.
HWND RemoteDefaultButton(HWND from) {
  for (bool ok_button : {false, true}) {
    HWND dialog = from;
    for (int depth = 0; dialog != 0 && depth < 32; ++depth) {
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
      auto info = internal::DescribeRemoteWindow(dialog);
      dialog = info ? info->parent : 0;
    }
  }
  return 0;
}

// The top-level window of another process's control `h`.
HWND RemoteTopLevel(HWND h) {
  for (int depth = 0; depth < 32; ++depth) {
    auto w = internal::DescribeRemoteWindow(h);
    if (!w || w->parent == 0) break;
    h = w->parent;
  }
  return h;
}

bool RemoteHasCancel(HWND window) {
  HWND child = 0;
  for (size_t n = 0; n < 1000; ++n) {
    child = internal::RemoteFindChild(window, child, nullptr, nullptr);
    if (child == 0) return false;
    auto w = internal::DescribeRemoteWindow(child);
    if (w && w->id == static_cast<UINT>(IDCANCEL)) return true;
  }
  return false;
}

// How an action's steps reach its control and the control's parent: in
// this process, or through the endpoint of another process's tree.
struct Steps {
  void (*command)(HWND parent, UINT id, WORD code, HWND control);
  LRESULT (*notify)(HWND parent, UINT id, UINT code, HWND control);
  void (*set_check)(HWND control, INT check);
  // Checks an automatic radio button and clears those around it.
  void (*check_radio)(HWND control, HWND parent);
  void (*select)(HWND control, INT line);
  void (*set_item_check)(HWND control, INT line, INT check);
  void (*set_text)(HWND control, const std::string& text);
  // Presses what Enter presses for a person typing in `where`, a field or
  // the window itself.
  void (*press_enter)(HWND where);
  size_t text_limit;  // the longest text set_text takes
};

void Select(HWND control, INT line) { SetListSelection(control, line); }

void RemoteSelect(HWND control, INT line) {
  internal::RemoteChangeControl(control, internal::kChangeSelection, static_cast<WPARAM>(line), 0,
                                {});
}

void SetLineCheck(HWND control, INT line, INT check) { SetItemCheck(control, line, check); }

void RemoteSetLineCheck(HWND control, INT line, INT check) {
  internal::RemoteChangeControl(control, internal::kChangeItemCheck, static_cast<WPARAM>(line),
                                check, {});
}

void SetText(HWND control, const std::string& text) {
  SetWindowText(control, TypedText(control, text).c_str());
}

void RemoteSetText(HWND control, const std::string& text) {
  internal::RemoteChangeControl(control, internal::kChangeText, 0, 0, text);
}

// Enter presses the default button of the dialogs around the field, else
// their OK button. With neither, the window hears IDOK from no button, as
// the dialog manager tells it; unless it has a Cancel button, since such a
// window takes IDOK as closing, which Enter in a field never means here.
void PressEnter(HWND where) {
  const HWND parent = GetParent(where);
  if (const HWND button = DefaultButton(parent != 0 ? parent : where)) {
    Command(GetParent(button), static_cast<UINT>(GetDlgCtrlID(button)), BN_CLICKED, button);
    return;
  }
  HWND top = where;
  for (int depth = 0; GetParent(top) != 0 && depth < 32; ++depth) top = GetParent(top);
  if (GetDlgItem(top, IDCANCEL) == 0) Command(top, IDOK, BN_CLICKED, 0);
}

void RemotePressEnter(HWND where) {
  auto w = internal::DescribeRemoteWindow(where);
  if (!w) return;
  if (const HWND button = RemoteDefaultButton(w->parent != 0 ? w->parent : where)) {
    if (auto b = internal::DescribeRemoteWindow(button)) {
      RemoteCommand(b->parent, b->id, BN_CLICKED, button);
    }
    return;
  }
  const HWND top = RemoteTopLevel(where);
  if (!RemoteHasCancel(top)) RemoteCommand(top, IDOK, BN_CLICKED, 0);
}

void SetButtonCheck(HWND control, INT check) { SetCheck(control, check); }

void RemoteSetButtonCheck(HWND control, INT check) {
  internal::RemoteChangeControl(control, internal::kChangeCheck, check, 0, {});
}

void CheckRadioHere(HWND control, HWND) { CheckRadio(control); }

constexpr Steps kLocalSteps{Command,      Notify,  SetButtonCheck, CheckRadioHere,   Select,
                            SetLineCheck, SetText, PressEnter,     std::string::npos};
constexpr Steps kRemoteSteps{RemoteCommand,    RemoteNotify,     RemoteSetButtonCheck,
                             RemoteCheckRadio, RemoteSelect,     RemoteSetLineCheck,
                             RemoteSetText,    RemotePressEnter, internal::kMaxWireText};

using Fields = std::map<std::string, std::string>;

// What an action's handler is given: the request, and once its target is
// found, the window as it was found. The steps a handler starts run on a
// thread that may outlive the request: they capture copies of what they
// need, never the Act.
struct Act {
  const std::string& kind;
  HWND target;
  const Fields& fields;
  std::string* error;
  // Set from the target when it is a window:
  HWND parent = 0;
  UINT id = 0;
  std::string class_name{};
  DWORD style = 0;
  std::string control_kind{};
  INT items = 0;
  const Steps* steps = &kLocalSteps;
  // Another process's control only: its state as read for this action.
  const internal::RemoteControlState* state = nullptr;
};

// The checks each action makes of its control before it happens, the same
// whichever process the control is in.

bool IsButton(const Act& a) {
  if (a.control_kind != "button" && a.control_kind != "check box" && a.control_kind != "radio") {
    return Fail(a.error, "not a button");
  }
  return true;
}

// The text to put in an edit or a typed combo box: at most `limit` bytes.
bool TextToType(const Act& a, size_t limit, std::string* text) {
  const bool combo = TypedCombo(a.control_kind, a.style);
  if (a.control_kind != "edit" && !combo) return Fail(a.error, "not an edit");
  if (!combo && (a.style & kReadOnly)) return Fail(a.error, "the edit is read-only");
  auto it = a.fields.find("v");
  if (it == a.fields.end()) return Fail(a.error, "no text");
  if (it->second.size() > limit) return Fail(a.error, "the text is too long");
  *text = it->second;
  return true;
}

bool IsDropDownList(const Act& a) {
  return DropDownList(a.control_kind, a.style) || Fail(a.error, "not a drop-down list");
}

bool LineOf(const Act& a, INT* line) {
  long long index = -1;
  if (!Number(a.fields, "i", 0, a.items - 1, &index)) return Fail(a.error, "no such line");
  *line = static_cast<INT>(index);
  return true;
}

// The tab "tab" chooses.
bool TabOf(const Act& a, INT* line) {
  if (!LineOf(a, line)) return false;
  return a.control_kind == "tab" || Fail(a.error, "not a tab control");
}

// The line "pick", "check" or "open" acts on: any list's for "pick", a
// list's or check list's for "open", a check list's for "check".
bool ListLineOf(const Act& a, INT* line) {
  if (!LineOf(a, line)) return false;
  if (a.control_kind == "combo") return a.kind == "pick" || Fail(a.error, "not a list");
  if (a.control_kind != "list" && a.control_kind != "check list") {
    return Fail(a.error, "not a list");
  }
  // A plain list has no boxes to tick.
  if (a.kind == "check" && a.control_kind != "check list") {
    return Fail(a.error, "not a check list");
  }
  return true;
}

bool IsRange(const Act& a) {
  return a.control_kind == "spin" || a.control_kind == "slider" || Fail(a.error, "not a range");
}

bool IsTree(const Act& a) { return a.control_kind == "tree" || Fail(a.error, "not a tree"); }

// Actions on a control of this process or another's, their steps taken
// through Act::steps.

// An automatic check box or radio button changes before its parent hears
// of the click. A button of this process is read as the steps run;
// another process's as the action found it. A click made with Ctrl holds
// the key in this process's keyboard state, which only its own handlers
// read.
bool Click(const Act& a) {
  if (!IsButton(a)) return false;
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const Steps* steps = a.steps;
  const DWORD type = a.style & BS_TYPEMASK;
  const bool here = a.state == nullptr;
  const INT found_check = here ? 0 : a.state->check;
  const bool ctrl = here && Field(a.fields, "k") == "ctrl";
  RunAndSettle([=] {
    if (type == BS_AUTOCHECKBOX) {
      steps->set_check(target, (here ? GetCheck(target) : found_check) != 0 ? 0 : 1);
    }
    if (type == BS_AUTORADIOBUTTON) steps->check_radio(target, parent);
    // Held until the handlers have run, as a person's hand would be.
    std::optional<ScopedKeyDown> held;
    if (ctrl) held.emplace(VK_CONTROL);
    steps->command(parent, id, BN_CLICKED, target);
  });
  return true;
}

// The text goes in as a person's typing would; then the control tells its
// parent that the person has left the field, or pressed Enter in it.
bool Type(const Act& a) {
  std::string text;
  if (!TextToType(a, a.steps->text_limit, &text)) return false;
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const Steps* steps = a.steps;
  const bool combo = TypedCombo(a.control_kind, a.style);
  const bool enter = Field(a.fields, "k") == "enter";
  RunAndSettle([=] {
    steps->set_text(target, text);
    if (combo) {
      steps->command(parent, id, CBN_EDITCHANGE, target);
    } else {
      steps->command(parent, id, EN_CHANGE, target);
      steps->command(parent, id, EN_KILLFOCUS, target);
    }
    if (enter) steps->press_enter(target);
  });
  return true;
}

// Enter, pressed in a field of the window or in the window itself.
bool Enter(const Act& a) {
  const HWND target = a.target;
  const Steps* steps = a.steps;
  RunAndSettle([=] { steps->press_enter(target); });
  return true;
}

// The tab control asks its parent first, which may refuse the change.
bool ChooseTab(const Act& a) {
  INT line = -1;
  if (!TabOf(a, &line)) return false;
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const Steps* steps = a.steps;
  RunAndSettle([=] {
    if (steps->notify(parent, id, TCN_SELCHANGING, target) != 0) return;
    steps->select(target, line);
    steps->notify(parent, id, TCN_SELCHANGE, target);
  });
  return true;
}

bool PickInCombo(const Act& a, INT line) {
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const Steps* steps = a.steps;
  RunAndSettle([=] {
    steps->select(target, line);
    steps->command(parent, id, CBN_SELCHANGE, target);
  });
  return true;
}

// "pick", "check" and "open" on a line of a list or check list (and "pick"
// on a combo box's): the line is selected unless it is (a pick always
// selects it), then ticked or opened. A list of this process is read as
// the steps run; another process's as the action found it.
bool ActOnLine(const Act& a) {
  INT line = -1;
  if (!ListLineOf(a, &line)) return false;
  if (a.control_kind == "combo") return PickInCombo(a, line);
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const Steps* steps = a.steps;
  const bool pick = a.kind == "pick", check = a.kind == "check", open = a.kind == "open";
  const bool list_view = a.class_name == "SysListView32";
  const bool here = a.state == nullptr;
  const INT found_selection = here ? -1 : a.state->selection;
  const INT found_check = here ? 0 : a.state->item_checks[static_cast<size_t>(line)];
  RunAndSettle([=] {
    if ((here ? GetListSelection(target) : found_selection) != line || pick) {
      steps->select(target, line);
      steps->command(parent, id, LBN_SELCHANGE, target);
    }
    if (check) {
      const INT was = here ? GetItemCheck(target, line) : found_check;
      steps->set_item_check(target, line, was != 0 ? 0 : 1);
      steps->command(parent, id, CLBN_CHKCHANGE, target);
    } else if (open && list_view) {
      steps->notify(parent, id, NM_DBLCLK, target);
    } else if (open) {
      steps->command(parent, id, LBN_DBLCLK, target);
    }
  });
  return true;
}

// Actions on the desktop and on windows of this process.

bool ClickTrayIcon(const Act& a) {
  long long id = 0;
  if (!Number(a.fields, "i", 0, UINT32_MAX, &id)) return Fail(a.error, "no such icon");
  const std::string how = Field(a.fields, "m");
  for (const NotifyIcon& icon : NotifyIcons()) {
    if (icon.owner != a.target || icon.id != id) continue;
    if (how != "menu" && how != "open") return Fail(a.error, "no such click");
    // The shell posts: the program's menu loop must not hold this request.
    PostMessage(icon.owner, icon.callback_message, icon.id,
                how == "menu" ? WM_RBUTTONUP : WM_LBUTTONDBLCLK);
    return true;
  }
  return Fail(a.error, "no such icon");
}

bool ChooseMenuItem(const Act& a) {
  long long serial = 0, item = 0;
  if (!Number(a.fields, "s", 1, UINT32_MAX, &serial) || !Number(a.fields, "i", 0, 0xFFFF, &item)) {
    return Fail(a.error, "no such menu item");
  }
  for (const OpenMenu& menu : OpenMenus()) {
    if (menu.serial != serial || menu.owner != a.target) continue;
    bool choosable = item == 0;  // dismissing
    for (const OpenMenuItem& it : menu.items) {
      choosable |= it.id == item && !it.separator && !it.popup &&
                   (it.state & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    if (!choosable) return Fail(a.error, "the item cannot be chosen");
    ChooseInOpenMenu(static_cast<uint32_t>(serial), static_cast<UINT>(item));
    return true;
  }
  return Fail(a.error, "no such menu");
}

bool ChooseSystemItem(const Act& a) {
  long long item = 0;
  const std::shared_ptr<const Menu> menu = a.parent == 0 ? FindSystemMenu(a.target) : nullptr;
  if (menu == nullptr || !Number(a.fields, "i", 1, 0xFFFF, &item) ||
      (menu->GetMenuState(static_cast<UINT>(item), MF_BYCOMMAND) &
       (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP)) != 0) {
    return Fail(a.error, "the item cannot be chosen");
  }
  // Posted, as the window's menu loop does: what it opens waits for the
  // person, not this request.
  PostMessage(a.target, WM_SYSCOMMAND, static_cast<WPARAM>(item), 0);
  return true;
}

bool OpenDropDown(const Act& a) {
  if (!IsDropDownList(a)) return false;
  const HWND target = a.target;
  RunAndSettle([=] {
    PostMessage(target, WM_LBUTTONDOWN, 0, 0);
    PostMessage(target, WM_LBUTTONUP, 0, 0);
  });
  return true;
}

bool ClickTreeItem(const Act& a) {
  long long item = 0;
  if (!IsTree(a)) return false;
  TVITEM probe;
  probe.mask = TVIF_PARAM;
  if (!Number(a.fields, "i", 1, UINT32_MAX, &item)) return Fail(a.error, "no such item");
  probe.hItem = static_cast<HTREEITEM>(item);
  if (!TreeGetItem(a.target, &probe)) return Fail(a.error, "no such item");
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const UINT where = Field(a.fields, "p") == "box" ? TVHT_ONITEMSTATEICON : TVHT_ONITEMLABEL;
  RunAndSettle([=] {
    TreeSetPointer(target, static_cast<HTREEITEM>(item), where);
    Notify(parent, id, NM_CLICK, target);
  });
  return true;
}

bool SetRange(const Act& a) {
  if (!IsRange(a)) return false;
  long long pos = 0;
  RangeState r = GetRangeState(a.target);
  if (!Number(a.fields, "v", r.min, r.max, &pos)) return Fail(a.error, "out of range");
  r.pos = static_cast<INT>(pos);
  SetRangeState(a.target, r);
  return true;
}

// Actions on a control of another process's published tree.

bool RemoteOpenDropDown(const Act& a) {
  if (!IsDropDownList(a)) return false;
  const HWND target = a.target;
  RunAndSettle(
      [=] { internal::RemoteChangeControl(target, internal::kChangeFaceClick, 0, 0, {}); });
  return true;
}

bool RemoteSetRange(const Act& a) {
  if (!IsRange(a)) return false;
  long long pos = 0;
  if (!Number(a.fields, "v", a.state->min, a.state->max, &pos)) {
    return Fail(a.error, "out of range");
  }
  if (!internal::RemoteChangeControl(a.target, internal::kChangeRange, static_cast<WPARAM>(pos), 0,
                                     {})) {
    return Fail(a.error, "no such control");
  }
  return true;
}

// Its items are named by their row in tree order.
bool RemoteClickTreeItem(const Act& a) {
  if (!IsTree(a)) return false;
  long long row = 0;
  if (!Number(a.fields, "i", 0, a.items - 1, &row)) return Fail(a.error, "no such item");
  const HWND target = a.target, parent = a.parent;
  const UINT id = a.id;
  const UINT where = Field(a.fields, "p") == "box" ? TVHT_ONITEMSTATEICON : TVHT_ONITEMLABEL;
  RunAndSettle([=] {
    if (internal::RemoteChangeControl(target, internal::kChangeTreePointer,
                                      static_cast<WPARAM>(row), static_cast<LPARAM>(where), {})) {
      RemoteNotify(parent, id, NM_CLICK, target);
    }
  });
  return true;
}

// What an action needs of its target before its handler runs.
enum class Reach {
  kDesktop,          // nothing: the handler finds the icon or menu itself
  kWindow,           // a window of this process, of any state
  kControl,          // a control of this process or another's, enabled and shown
  kControlOrWindow,  // a control as above, or a top-level window
};

using Handler = bool (*)(const Act& a);

struct Action {
  const char* kind;
  Reach reach;
  Handler local;
  Handler remote;  // null: not on another process's controls
};

const Action kActions[] = {
    {"tray", Reach::kDesktop, ClickTrayIcon, nullptr},
    {"menu", Reach::kDesktop, ChooseMenuItem, nullptr},
    {"system", Reach::kWindow, ChooseSystemItem, nullptr},
    {"click", Reach::kControl, Click, Click},
    {"text", Reach::kControl, Type, Type},
    {"enter", Reach::kControlOrWindow, Enter, Enter},
    {"drop", Reach::kControl, OpenDropDown, RemoteOpenDropDown},
    {"pick", Reach::kControl, ActOnLine, ActOnLine},
    {"check", Reach::kControl, ActOnLine, ActOnLine},
    {"open", Reach::kControl, ActOnLine, ActOnLine},
    {"tab", Reach::kControl, ChooseTab, ChooseTab},
    {"tree", Reach::kControl, ClickTreeItem, RemoteClickTreeItem},
    {"range", Reach::kControl, SetRange, RemoteSetRange},
};

// null when no action has that name.
const Action* ActionOf(const std::string& kind) {
  for (const Action& action : kActions) {
    if (kind == action.kind) return &action;
  }
  return nullptr;
}

bool PerformRemoteAction(const Action* action, Act* act) {
  auto info = internal::DescribeRemoteWindow(act->target);
  const bool any_window = action != nullptr && action->reach == Reach::kControlOrWindow;
  if (!info || (info->parent == 0 && !any_window) || !SameInstallation(info->process_id)) {
    return Fail(act->error, "no such control");
  }
  if (!RemoteUsable(act->target)) return Fail(act->error, "the control is disabled or not shown");
  auto state = internal::RemoteState(act->target);
  if (!state && !any_window) return Fail(act->error, "no such control");
  if (!state) state.emplace();
  act->parent = info->parent;
  act->id = info->id;
  act->class_name = info->class_name;
  act->style = info->style;
  act->control_kind = ControlKind(info->class_name, info->style);
  act->items = static_cast<INT>(state->items.size());
  act->state = &*state;
  act->steps = &kRemoteSteps;
  if (action == nullptr || action->remote == nullptr) return Fail(act->error, "no such action");
  return action->remote(*act);
}

}  // namespace

bool PerformAction(const std::string& kind, HWND target, const Fields& fields, std::string* error) {
  Act act{kind, target, fields, error};
  const Action* action = ActionOf(kind);
  if (action != nullptr && action->reach == Reach::kDesktop) return action->local(act);
  auto info = DescribeWindow(target);
  if (!info) return PerformRemoteAction(action, &act);
  act.parent = info->parent;
  act.id = info->id;
  act.class_name = info->class_name;
  act.style = info->style;
  act.control_kind = ControlKind(info->class_name, info->style);
  act.items = static_cast<INT>(info->items.size());
  if (action != nullptr && action->reach == Reach::kWindow) return action->local(act);
  if (info->parent == 0 && (action == nullptr || action->reach != Reach::kControlOrWindow)) {
    return Fail(error, "no such control");
  }
  if (!Usable(target)) return Fail(error, "the control is disabled or not shown");
  if (action == nullptr) return Fail(error, "no such action");
  return action->local(act);
}

}  // namespace lumora::view
