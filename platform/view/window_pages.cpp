// Rendering of the window view's pages (see window_pages.h). A window's
// children are named by the statics beside them, then drawn in groups or
// in rows; each control in a box that carries its state, by the renderer
// of its kind (control_renderers.h).
#include "platform/view/window_pages.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/notify_icon.h"
#include "platform/controls/tree_control.h"
#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/net/html_escape.h"
#include "platform/view/control_renderers.h"
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

namespace lumora::view {

namespace {

// Most children of one window of another process asked for.
constexpr size_t kMaxRemoteChildren = 1000;

std::optional<Shown> Local(HWND hwnd) {
  auto info = DescribeWindow(hwnd);
  if (!info) return std::nullopt;
  Shown c;
  c.hwnd = hwnd;
  c.class_name = info->class_name;
  c.text = info->text;
  c.id = info->id;
  c.style = info->style;
  c.enabled = info->enabled;
  c.visible = info->visible;
  c.check = info->check;
  c.selection = info->selection;
  c.items = info->items;
  for (size_t i = 0; i < c.items.size(); ++i) {
    c.item_checks.push_back(GetItemCheck(hwnd, static_cast<INT>(i)));
    c.item_data.push_back(GetItemData(hwnd, static_cast<INT>(i)));
  }
  c.range = GetRangeState(hwnd);
  c.height = static_cast<int>(info->rect.bottom - info->rect.top);
  c.rect = info->rect;
  return c;
}

std::optional<Shown> Remote(HWND hwnd) {
  auto info = internal::DescribeRemoteWindow(hwnd);
  if (!info) return std::nullopt;
  Shown c;
  c.hwnd = hwnd;
  c.class_name = info->class_name;
  c.text = info->text;
  c.id = info->id;
  c.style = info->style;
  c.enabled = (info->style & WS_DISABLED) == 0;
  c.visible = (info->style & WS_VISIBLE) != 0;
  c.remote = true;
  if (auto state = internal::RemoteState(hwnd)) {
    c.check = state->check;
    c.selection = state->selection;
    c.items = std::move(state->items);
    c.item_checks = std::move(state->item_checks);
    c.range.min = state->min;
    c.range.max = state->max;
    c.range.pos = state->pos;
  }
  return c;
}

// A child dialog (a property page) is a section of the page, shown only
// while it is.
void RenderPage(const Shown& c, int depth, std::string* out) {
  if (!c.visible) return;
  *out += "<section class=\"page\" data-hwnd=\"" + std::to_string(c.hwnd) + "\">";
  if (!c.text.empty()) *out += "<h2>" + HtmlEscape(c.text) + "</h2>";
  RenderChildren(c.hwnd, c.remote, depth + 1, out);
  *out += "</section>";
}

// A control in a box that carries its id, kind and state, drawn by the
// renderer of its kind. `labels`, `held` and `names` as in RenderContext.
void RenderControl(const Shown& c, HWND labels, int depth, std::string* out,
                   const std::string& held = {}, HWND names = 0) {
  const std::string kind = ControlKind(c.class_name, c.style);
  if (kind == "dialog") {
    RenderPage(c, depth, out);
    return;
  }
  *out += "<div class=\"control\" data-id=\"" + std::to_string(c.id) + "\" data-kind=\"" +
          HtmlEscape(kind) + "\" data-enabled=\"" + (c.enabled ? "1" : "0") + "\" data-visible=\"" +
          (c.visible ? "1" : "0") + "\" data-checked=\"" + std::to_string(c.check) +
          "\" data-selected=\"" + std::to_string(c.selection) + "\" title=\"" + HtmlEscape(kind) +
          " " + std::to_string(c.id) + "\"" + (c.visible ? "" : " hidden") + ">";
  RenderContext ctx{c, kind, labels, held, names, depth};
  ctx.text = MnemonicHtml(c.text, &ctx.key);
  ctx.id = InputId(c.hwnd);
  ctx.off = c.enabled ? "" : " disabled";
  RendererOf(kind)(ctx, out);
  *out += "</div>";
  // What a combo box opened below itself (a pop-up of its own).
  if (kind == "combo") RenderChildren(c.hwnd, c.remote, depth + 1, out);
}

// A static names the control after it when that one is an edit, a combo
// box, a list or a range a person sets.
bool TakesALabel(const Shown& c) {
  const std::string kind = ControlKind(c.class_name, c.style);
  return kind == "edit" || kind == "combo" || kind == "spin" || kind == "slider" ||
         kind == "progress" || kind == "list" || kind == "check list";
}

// A static that shows text, not an icon.
bool IsText(const Shown& c) {
  return ControlKind(c.class_name, c.style) == "static" && (c.style & SS_TYPEMASK) != SS_ICON;
}

bool IsKind(const Shown& c, const char* kind) { return ControlKind(c.class_name, c.style) == kind; }

// Controls whose tops differ by at most this many pixels share a row.
constexpr LONG kRowSlack = 8;

bool HasRect(const Shown& c) { return c.rect.right > c.rect.left && c.rect.bottom > c.rect.top; }

// The children of one window as they are drawn, at nesting `depth`.
struct Siblings {
  std::vector<Shown> shown;  // in the model's order
  std::vector<HWND> labels;  // per control: the control it names as a label, or 0
  int depth;
};

// The windows drawn by the RenderWindow call running on this thread, when
// its caller asked for them.
thread_local std::vector<HWND>* t_drawn = nullptr;

std::vector<Shown> Children(HWND parent, bool remote) {
  std::vector<Shown> shown;
  if (!remote) {
    for (HWND child : ListWindows(parent)) {
      if (auto c = Local(child)) shown.push_back(std::move(*c));
    }
  } else {
    HWND child = 0;
    for (size_t n = 0; n < kMaxRemoteChildren; ++n) {
      child = internal::RemoteFindChild(parent, child, nullptr, nullptr);
      if (child == 0) break;
      if (auto c = Remote(child)) shown.push_back(std::move(*c));
    }
  }
  if (t_drawn != nullptr) {
    for (const Shown& c : shown) t_drawn->push_back(c.hwnd);
  }
  return shown;
}

// A static names the field after it, or the value after it when its text
// ends in ":" ("Index size:" 4096).
void NameByTextBefore(Siblings* s) {
  std::vector<Shown>& shown = s->shown;
  for (size_t i = 0; i + 1 < shown.size(); ++i) {
    if (!IsText(shown[i]) || !shown[i].label.empty()) continue;
    if (TakesALabel(shown[i + 1]) || (IsText(shown[i + 1]) && EndsWith(shown[i].text, ":"))) {
      s->labels[i] = shown[i + 1].hwnd;
      shown[i + 1].label = shown[i].text;
    }
  }
}

// A field without a label before it is named by the text after it, past
// its spin: "[5] sentences".
void NameByTextAfter(Siblings* s) {
  std::vector<Shown>& shown = s->shown;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (!TakesALabel(shown[i]) || !shown[i].label.empty() || IsKind(shown[i], "spin")) continue;
    size_t after = i + 1;
    while (after < shown.size() && IsKind(shown[after], "spin")) ++after;
    if (after < shown.size() && IsText(shown[after]) && s->labels[after] == 0 &&
        shown[after].label.empty()) {
      s->labels[after] = shown[i].hwnd;
      shown[i].label = shown[after].text;
    }
  }
}

// A spin steps the field before it, and is named by that field's label.
void NameSpinsByTheirField(Siblings* s) {
  std::vector<Shown>& shown = s->shown;
  for (size_t i = 1; i < shown.size(); ++i) {
    if (IsKind(shown[i], "spin") && shown[i].label.empty() && TakesALabel(shown[i - 1]) &&
        !shown[i - 1].label.empty()) {
      shown[i].label = shown[i - 1].label;
      shown[i].named_by_buddy = true;
    }
  }
}

// Every control has a place (a child dialog may have none), and some
// control has one.
bool LaidOut(const std::vector<Shown>& shown) {
  return !shown.empty() && std::all_of(shown.begin(), shown.end(), [](const Shown& c) {
    return HasRect(c) || IsKind(c, "dialog");
  }) && std::any_of(shown.begin(), shown.end(), HasRect);
}

// Without a layout, a shown group box holds the controls after it, up to
// the next group box; its caption names the first of them when that one
// takes a label that no static gives it.
void RenderInGroups(Siblings* s, std::string* out) {
  std::vector<Shown>& shown = s->shown;
  for (size_t i = 0; i < shown.size();) {
    if (!IsKind(shown[i], "group") || !shown[i].visible) {
      RenderControl(shown[i], s->labels[i], s->depth, out);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < shown.size() && !IsKind(shown[end], "group")) ++end;
    HWND names = 0;
    if (end > i + 1 && TakesALabel(shown[i + 1]) && shown[i + 1].label.empty()) {
      names = shown[i + 1].hwnd;
      shown[i + 1].label = shown[i].text;
    }
    std::string held;
    for (size_t k = i + 1; k < end; ++k) {
      RenderControl(shown[k], s->labels[k], s->depth, &held);
    }
    RenderControl(shown[i], s->labels[i], s->depth, out, held, names);
    i = end;
  }
}

// A dialog shows only what lies inside it: what a dialog cut short leaves
// below its cut is not seen. Bars and other containers lay out their
// children themselves and keep them all.
void DropOutside(HWND parent, const std::vector<Shown>& shown, std::vector<size_t>* order) {
  auto outer = DescribeWindow(parent);
  if (outer && outer->class_name != "#32770") outer.reset();
  const LONG width = outer ? outer->rect.right - outer->rect.left : 0;
  const LONG height = outer ? outer->rect.bottom - outer->rect.top : 0;
  if (width <= 0 || height <= 0) return;
  order->erase(std::remove_if(order->begin(), order->end(),
                              [&](size_t i) {
                                const RECT& r = shown[i].rect;
                                return HasRect(shown[i]) && (r.top >= height || r.left >= width ||
                                                             r.bottom <= 0 || r.right <= 0);
                              }),
               order->end());
}

// Reading order: top to bottom, then left to right within a row.
void RenderInRows(const Siblings& s, std::vector<size_t> order, std::string* out) {
  const std::vector<Shown>& shown = s.shown;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const RECT& ra = shown[a].rect;
    const RECT& rb = shown[b].rect;
    if (std::abs(ra.top - rb.top) > kRowSlack) return ra.top < rb.top;
    return ra.left < rb.left;
  });
  for (size_t at = 0; at < order.size();) {
    size_t end = at + 1;
    while (end < order.size() &&
           std::abs(shown[order[end]].rect.top - shown[order[at]].rect.top) <= kRowSlack) {
      ++end;
    }
    if (end - at > 1) *out += "<div class=\"row\">";
    for (size_t k = at; k < end; ++k) {
      RenderControl(shown[order[k]], s.labels[order[k]], s.depth, out);
    }
    if (end - at > 1) *out += "</div>";
    at = end;
  }
}

}  // namespace

// Labels follow the model's order, whatever the layout.
void RenderChildren(HWND parent, bool remote, int depth, std::string* out) {
  if (depth > kMaxDepth) return;
  Siblings s{Children(parent, remote), {}, depth};
  s.labels.assign(s.shown.size(), 0);
  NameByTextBefore(&s);
  NameByTextAfter(&s);
  NameSpinsByTheirField(&s);
  if (!LaidOut(s.shown)) {
    RenderInGroups(&s, out);
    return;
  }
  std::vector<size_t> order(s.shown.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (!remote) DropOutside(parent, s.shown, &order);
  RenderInRows(s, std::move(order), out);
}

namespace {

// A message box is a modal panel, named by its caption (its heading),
// described by its text.
constexpr char kBoxRole[] =
    " role=\"alertdialog\" aria-modal=\"true\" aria-labelledby=\"boxtitle\""
    " aria-describedby=\"boxtext\"";

bool RemoteHasChild(HWND parent, UINT id) {
  HWND child = 0;
  for (size_t n = 0; n < kMaxRemoteChildren; ++n) {
    child = internal::RemoteFindChild(parent, child, nullptr, nullptr);
    if (child == 0) return false;
    auto w = internal::DescribeRemoteWindow(child);
    if (w && w->id == id) return true;
  }
  return false;
}

// The items a program put on a window's system menu, each a button that
// chooses it.
void RenderSystemMenu(HWND hwnd, std::string* out) {
  const std::shared_ptr<const Menu> menu = FindSystemMenu(hwnd);
  if (menu == nullptr || menu->GetMenuItemCount() == 0) return;
  std::string items;
  for (int pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
    const UINT id = menu->GetMenuItemID(pos);
    if (id == 0 || id == 0xFFFFFFFF) continue;
    const UINT state = menu->GetMenuState(static_cast<UINT>(pos), MF_BYPOSITION);
    const bool greyed = (state & (MF_GRAYED | MF_DISABLED)) != 0;
    std::string key;
    const std::string text =
        MnemonicHtml(menu->GetMenuString(static_cast<UINT>(pos), MF_BYPOSITION), &key);
    items += "<li class=\"item\" data-item=\"" + std::to_string(id) + "\">" +
             ActionButton(hwnd, "system")
                 .With("i", std::to_string(id))
                 .ButtonHtml(text, !greyed, greyed ? std::string() : AccessKey(key)) +
             "</li>";
  }
  if (items.empty()) return;
  *out += "<section class=\"system-menu\"><h2>System menu</h2><ul>" + items + "</ul></section>";
}

std::string ProcessRoot(DWORD pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  std::string env((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string root, home;
  size_t at = 0;
  while (at < env.size()) {
    size_t end = env.find('\0', at);
    if (end == std::string::npos) end = env.size();
    const std::string_view var(env.data() + at, end - at);
    if (var.substr(0, 12) == "LUMORA_ROOT=") root = std::string(var.substr(12));
    if (var.substr(0, 5) == "HOME=") home = std::string(var.substr(5));
    at = end + 1;
  }
  if (!root.empty()) return root;
  return home.empty() ? std::string() : home + "/.local/share/lumora";
}

// The notification area: each icon with its tip, and buttons that open its
// menu or its window.
void RenderTray(std::string* out) {
  *out += "<section class=\"tray\"><h2>Notification area</h2>";
  const std::vector<NotifyIcon> icons = NotifyIcons();
  if (icons.empty()) *out += "<p>No icons.</p>";
  *out += "<ul>";
  for (const NotifyIcon& icon : icons) {
    *out += "<li class=\"icon\" data-owner=\"" + std::to_string(icon.owner) +
            "\"><span class=\"tip\">" + HtmlEscape(icon.tip) + "</span> ";
    *out += ActionButton(icon.owner, "tray")
                .With("i", std::to_string(icon.id))
                .With("m", "menu")
                .Button("Menu", true, " class=\"tray-menu\"");
    *out += ActionButton(icon.owner, "tray")
                .With("i", std::to_string(icon.id))
                .With("m", "open")
                .Button("Open", true);
    *out += "</li>";
  }
  *out += "</ul></section>";
}

// Each open menu, its items indented by depth, and a button that dismisses
// it.
void RenderOpenMenus(std::string* out) {
  for (const OpenMenu& menu : OpenMenus()) {
    *out += "<section class=\"menu\" data-menu=\"" + std::to_string(menu.serial) +
            "\"><h2>Menu</h2><ul>";
    for (const OpenMenuItem& item : menu.items) {
      const std::string indent = " data-depth=\"" + std::to_string(item.depth) + "\"";
      if (item.separator) {
        *out += "<li class=\"separator\"" + indent + "><hr></li>";
        continue;
      }
      const bool greyed = (item.state & (MF_GRAYED | MF_DISABLED)) != 0;
      *out += std::string("<li class=\"item") + (greyed ? " greyed" : "") +
              ((item.state & MF_DEFAULT) ? " default" : "") + "\" data-item=\"" +
              std::to_string(item.id) + "\"" + indent + ">";
      if (item.popup) {
        *out += MnemonicHtml(item.text, nullptr) + " &#9656;";
      } else {
        std::string key;
        const std::string text = MnemonicHtml(item.text, &key);
        *out += ActionButton(menu.owner, "menu")
                    .With("s", std::to_string(menu.serial))
                    .With("i", std::to_string(item.id))
                    .ButtonHtml((item.state & MF_CHECKED ? "* " : "") + text, !greyed,
                                greyed ? std::string() : AccessKey(key));
      }
      *out += "</li>";
    }
    *out += "</ul>";
    *out += ActionButton(menu.owner, "menu")
                .With("s", std::to_string(menu.serial))
                .With("i", "0")
                .Button("Dismiss", true);
    *out += "</section>";
  }
}

// Only the windows a person could see: a program's hidden windows (message
// windows, a main window waiting in the tray) are not listed.
void RenderWindowList(std::string* out) {
  *out += "<section class=\"windows\"><h2>Windows</h2><ul>";
  for (HWND h : ListWindows(0)) {
    auto info = DescribeWindow(h);
    if (!info || !info->visible) continue;
    *out += "<li class=\"window\" data-hwnd=\"" + std::to_string(h) + "\"><a href=\"/w/" +
            std::to_string(h) + "\">" +
            HtmlEscape(info->text.empty() ? info->class_name : info->text) + "</a></li>";
  }
  for (const internal::RemoteWindow& w : internal::ListRemoteWindows()) {
    if ((w.style & WS_VISIBLE) == 0 || static_cast<pid_t>(w.process_id) == getpid() ||
        !SameInstallation(w.process_id)) {
      continue;
    }
    *out += "<li class=\"window remote\" data-hwnd=\"" + std::to_string(w.hwnd) +
            "\"><a href=\"/w/" + std::to_string(w.hwnd) + "\">" +
            HtmlEscape(w.text.empty() ? w.class_name : w.text) + "</a> (process " +
            std::to_string(w.process_id) + ")</li>";
  }
  *out += "</ul></section>";
}

// The page's one form around `html`, which every button of the page
// submits with every field. On a window's page (`window`), Enter in a field
// of a browser without script presses the first button, which asks the
// window for what Enter does.
std::string PageForm(const std::string& token, HWND window, const std::string& html) {
  std::string form =
      "<form method=\"post\" action=\"/act\" id=\"act\"><input type=\"hidden\" name=\"t\" "
      "value=\"" +
      HtmlEscape(token) + "\">";
  if (window != 0) {
    form += "<button name=\"do\" value=\"a=enter&amp;w=" + std::to_string(window) +
            "\" class=\"enter\" tabindex=\"-1\" aria-hidden=\"true\"></button>";
  }
  return form + html + "</form>";
}

}  // namespace

bool SameInstallation(DWORD pid) {
  struct stat st;
  if (stat(("/proc/" + std::to_string(pid)).c_str(), &st) != 0 || st.st_uid != getuid()) {
    return false;
  }
  const std::string theirs = ProcessRoot(pid);
  return !theirs.empty() && RealPath(theirs) == RealPath(RootDir());
}

std::vector<OpenThing> OpenThings() {
  std::vector<OpenThing> open;
  for (HWND h : ListWindows(0)) {
    auto info = DescribeWindow(h);
    if (!info || !info->visible) continue;
    open.push_back(
        {std::string("w").append(std::to_string(h)), std::string("/w/").append(std::to_string(h))});
  }
  for (const internal::RemoteWindow& w : internal::ListRemoteWindows()) {
    if ((w.style & WS_VISIBLE) == 0 || static_cast<pid_t>(w.process_id) == getpid() ||
        !SameInstallation(w.process_id)) {
      continue;
    }
    open.push_back({std::string("w").append(std::to_string(w.hwnd)),
                    std::string("/w/").append(std::to_string(w.hwnd))});
  }
  for (const OpenMenu& menu : OpenMenus()) {
    open.push_back({std::string("m").append(std::to_string(menu.serial)), "/"});
  }
  return open;
}

std::string RenderDesktop(const std::string& token) {
  std::string out = "<h1>Desktop</h1>";
  RenderTray(&out);
  RenderOpenMenus(&out);
  RenderWindowList(&out);
  return PageForm(token, 0, out);
}

std::optional<std::string> RenderWindow(HWND hwnd, const std::string& token,
                                        std::vector<HWND>* shown) {
  struct Collect {
    explicit Collect(std::vector<HWND>* to) {
      t_drawn = to;
      if (to != nullptr) to->assign(1, 0);
    }
    ~Collect() { t_drawn = nullptr; }
  } const collect(shown);
  if (shown != nullptr) shown->front() = hwnd;
  if (auto info = DescribeWindow(hwnd)) {
    if (info->parent != 0) return std::nullopt;  // pages show top-level windows
    const bool box = GetDlgItem(hwnd, kMessageBoxTextId) != 0;
    std::string out = std::string("<section class=\"dialog") + (box ? " box" : "") +
                      "\" data-hwnd=\"" + std::to_string(hwnd) + "\"" + (box ? kBoxRole : "") +
                      (box ? "><h1 id=\"boxtitle\">" : "><h1>") +
                      HtmlEscape(info->text.empty() ? info->class_name : info->text) + "</h1>";
    if (!info->visible) out += "<p class=\"note\">This window is hidden.</p>";
    RenderSystemMenu(hwnd, &out);
    RenderChildren(hwnd, false, 0, &out);
    out += "</section>";
    return PageForm(token, hwnd, out);
  }
  if (auto remote = internal::DescribeRemoteWindow(hwnd)) {
    if (remote->parent != 0 || !SameInstallation(remote->process_id)) return std::nullopt;
    const bool box = RemoteHasChild(hwnd, kMessageBoxTextId);
    std::string out =
        std::string("<section class=\"dialog remote") + (box ? " box" : "") + "\" data-hwnd=\"" +
        std::to_string(hwnd) + "\" data-process=\"" + std::to_string(remote->process_id) + "\"" +
        (box ? kBoxRole : "") + (box ? "><h1 id=\"boxtitle\">" : "><h1>") +
        HtmlEscape(remote->text.empty() ? remote->class_name : remote->text) + "</h1>";
    if ((remote->style & WS_VISIBLE) == 0) out += "<p class=\"note\">This window is hidden.</p>";
    RenderChildren(hwnd, true, 0, &out);
    out += "</section>";
    return PageForm(token, hwnd, out);
  }
  return std::nullopt;
}

}  // namespace lumora::view
