// Rendering of the window view's pages (see window_pages.h). A window's
// children are named by the statics beside them, then drawn in groups or
// in rows; each control in a box that carries its state, by the renderer
// that kRenderers names for its kind.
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
#include "platform/windows/window.h"
#include "platform/windows/window_internal.h"

namespace lumora::view {

namespace {

// Deepest nesting of child dialogs and tree items drawn.
constexpr int kMaxDepth = 16;
constexpr size_t kMaxTreeItems = 5000;
// Most children of one window of another process asked for.
constexpr size_t kMaxRemoteChildren = 1000;
// Lines of a multi-line edit: from its height where it has one, else this.
constexpr int kTextLines = 8;
constexpr int kMaxTextLines = 40;
constexpr int kLinePixels = 16;
// Lines a list box shows at once; more scroll.
constexpr size_t kMaxListRows = 10;

// The browser keeps a person's typing within an edit's limit too; a
// window of another process gives none here, and its own process cuts the
// text when it arrives.
std::string MaxLength(HWND edit) {
  const UINT limit = GetEditTextLimit(edit);
  return limit == 0 ? std::string() : " maxlength=\"" + std::to_string(limit) + "\"";
}

// The access key of a text, as an attribute, or nothing.
std::string AccessKey(const std::string& key) {
  return key.empty() ? std::string() : " accesskey=\"" + HtmlEscape(key) + "\"";
}

class Form {
 public:
  Form(const std::string& token, HWND target, const char* action) {
    html_ = "<form method=\"post\" action=\"/act\"><input type=\"hidden\" name=\"t\" value=\"" +
            HtmlEscape(token) + "\"><input type=\"hidden\" name=\"w\" value=\"" +
            std::to_string(target) + "\"><input type=\"hidden\" name=\"a\" value=\"" + action +
            "\">";
  }
  Form& Hidden(const char* name, const std::string& value) {
    html_ += "<input type=\"hidden\" name=\"" + std::string(name) + "\" value=\"" +
             HtmlEscape(value) + "\">";
    return *this;
  }
  Form& Raw(const std::string& html) {
    html_ += html;
    return *this;
  }
  std::string Button(const std::string& text, bool enabled, const std::string& attrs = {}) {
    return ButtonHtml(HtmlEscape(text), enabled, attrs);
  }
  // A button only a browser without script shows: the page's script sends
  // the form when its field changes.
  std::string FallbackButton(const std::string& text, bool enabled) {
    return html_ + "<noscript><button" + (enabled ? "" : " disabled") + ">" + HtmlEscape(text) +
           "</button></noscript></form>";
  }
  // `html` is markup already escaped.
  std::string ButtonHtml(const std::string& html, bool enabled, const std::string& attrs = {}) {
    return html_ + "<button" + (enabled ? "" : " disabled") + attrs + ">" + html +
           "</button></form>";
  }

 private:
  std::string html_;
};

// What a list view's item check says: it holds the file agent's folder
// states, 1 included, 2 excluded, 3 partly included, 4 fixed (a folder
// whose state follows another's).
std::string FolderCheckWord(INT check) {
  switch (check) {
    case 0:
    case 2:
      return "excluded";
    case 1:
      return "included";
    case 3:
      return "partly included";
    case 4:
      return "fixed";
    default:
      return "[" + std::to_string(check) + "]";
  }
}

// A text with its access key's mark taken out, as escaped HTML.
std::string MnemonicText(const std::string& text) {
  std::string html = MnemonicHtml(text, nullptr);
  for (const char* tag : {"<u>", "</u>"}) {
    for (size_t at; (at = html.find(tag)) != std::string::npos;) html.erase(at, strlen(tag));
  }
  return html;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A square of colour 0xRRGGBB, beside the name that says it.
std::string Swatch(LONG rgb) {
  char fill[8];
  std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(rgb) & 0xFFFFFFu);
  return std::string(
             "<svg class=\"swatch\" width=\"16\" height=\"16\" aria-hidden=\"true\">"
             "<rect x=\".5\" y=\".5\" width=\"15\" height=\"15\" fill=\"") +
         fill + "\" stroke=\"#555\"/></svg>";
}

// An icon static's picture, by the icon's name.
std::string IconGlyph(const std::string& name) {
  if (name == "error") return "&#10006;";
  if (name == "warning") return "&#9888;";
  if (name == "question") return "?";
  if (name == "information") return "i";
  return "";
}

// A three-state check-box tree's item: 0 clear, 1 checked, 2 some of the
// items below it checked.
std::string TreeCheckWord(INT check) {
  switch (check) {
    case 0:
      return "excluded";
    case 1:
      return "included";
    case 2:
      return "partly included";
    default:
      return "[" + std::to_string(check) + "]";
  }
}

void RenderTree(HWND tree, HTREEITEM first, bool enabled, const std::string& token, int depth,
                size_t* budget, std::string* out) {
  if (depth > kMaxDepth) return;
  *out += depth == 0 ? "<ul class=\"tree\">" : "<ul class=\"tree\" role=\"group\">";
  for (HTREEITEM item = first; item != 0 && *budget > 0; item = TreeGetNextSibling(tree, item)) {
    --*budget;
    const UINT state = TreeGetItemState(tree, item, TVIS_STATEIMAGEMASK | TVIS_EXPANDED);
    const UINT image = (state & TVIS_STATEIMAGEMASK) >> 12;
    const bool selected = TreeGetSelection(tree) == item;
    *out += std::string("<li") + (selected ? " class=\"sel\"" : "") + " data-item=\"" +
            std::to_string(item) + "\">";
    if (image != 0) {
      // The state image as a check box: 1 clear, 2 checked, 3 mixed.
      const INT check = static_cast<INT>(image) - 1;
      const std::string box = "t" + std::to_string(tree) + "_" + std::to_string(item);
      *out += Form(token, tree, "tree")
                  .Hidden("i", std::to_string(item))
                  .Hidden("p", "box")
                  .Raw("<input type=\"checkbox\" class=\"mark\" id=\"" + box +
                       "\" data-send data-check=\"" + std::to_string(check) + "\"" +
                       (check != 0 ? " checked" : "") + (check == 2 ? " data-mixed" : "") +
                       (enabled ? "" : " disabled") + " aria-label=\"" +
                       HtmlEscape(TreeGetItemText(tree, item)) + "\" title=\"" +
                       TreeCheckWord(check) + "\">")
                  .FallbackButton(TreeCheckWord(check), enabled);
    }
    *out += Form(token, tree, "tree")
                .Hidden("i", std::to_string(item))
                .Hidden("p", "label")
                .Button(TreeGetItemText(tree, item), enabled, " class=\"item\"");
    if (HTREEITEM child = TreeGetChild(tree, item)) {
      RenderTree(tree, child, enabled, token, depth + 1, budget, out);
    }
    *out += "</li>";
  }
  *out += "</ul>";
}

// A control as a page shows it, from this process's window table or from
// the endpoint of another process's published tree.
struct Shown {
  HWND hwnd = 0;
  std::string class_name;
  std::string text;
  UINT id = 0;
  DWORD style = 0;
  bool enabled = true;
  bool visible = false;
  INT check = 0;
  INT selection = -1;
  std::vector<std::string> items;
  std::vector<INT> item_checks;  // one per item
  std::vector<LONG> item_data;   // one per item; this process's controls only
  RangeState range;
  int height = 0;               // 0: not known
  RECT rect{};                  // empty: not known
  std::string label;            // the text of the static that names it
  bool named_by_buddy = false;  // a spin named by the field it steps
  bool remote = false;
};

// The id of a control's input element, for the label that names it.
std::string InputId(HWND hwnd) { return std::string("c").append(std::to_string(hwnd)); }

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

void RenderChildren(HWND parent, bool remote, const std::string& token, int depth,
                    std::string* out);

// What a control's renderer is given: the control and its kind, the page
// it is drawn for, and what the controls around it decided. `labels`: the
// control a static names, the next in the model's order when that one
// takes typing or a choice; 0 when none. `held`: for a group box, the
// controls it holds, rendered; `names`: the one of them its caption
// labels, or 0.
struct RenderContext {
  const Shown& control;
  const std::string& kind;
  HWND labels;
  const std::string& held;
  HWND names;
  const std::string& token;
  int depth;
  // Set from the control before it is drawn:
  std::string key{};   // the access key its text marks, or empty
  std::string text{};  // its text as escaped HTML, the access key underlined
  std::string id{};    // the id of its input element
  std::string off{};   // " disabled" when it is disabled
};

// A check list: a check box per line, named by the line's text, and a
// button that opens the line (its double click). A check list box's
// lines are checked as a check box is (0 clear, 1 checked, 2
// indeterminate); a list view's carry the folder states, whose word is
// shown beside the box.
void RenderCheckList(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool enabled = c.enabled;
  const std::string& token = ctx.token;
  const bool folder_states = c.class_name == "SysListView32";
  *out += "<ul class=\"checks\" id=\"" + InputId(c.hwnd) + "\"" +
          (c.label.empty() ? "" : " aria-label=\"" + MnemonicText(c.label) + "\"") + ">";
  for (size_t i = 0; i < c.items.size(); ++i) {
    const std::string index = std::to_string(i);
    const std::string box = InputId(c.hwnd) + "_" + index;
    const INT check = i < c.item_checks.size() ? c.item_checks[i] : 0;
    const bool on = folder_states ? check == 1 || check == 3 || check == 4 : check != 0;
    const bool mixed = check == (folder_states ? 3 : 2);
    *out += std::string("<li") + (static_cast<INT>(i) == c.selection ? " class=\"sel\"" : "") +
            " data-line=\"" + index + "\">";
    *out += Form(token, c.hwnd, "check")
                .Hidden("i", index)
                .Raw("<input type=\"checkbox\" class=\"mark\" id=\"" + box +
                     "\" data-send data-check=\"" + std::to_string(check) + "\"" +
                     (on ? " checked" : "") + (mixed ? " data-mixed" : "") +
                     (enabled ? "" : " disabled") + "><label class=\"item\" for=\"" + box + "\">" +
                     HtmlEscape(c.items[i]) + "</label>" +
                     (folder_states ? " <span class=\"state\">" + FolderCheckWord(check) + "</span>"
                                    : std::string()))
                .FallbackButton("Change", enabled);
    *out += Form(token, c.hwnd, "open")
                .Hidden("i", index)
                .Button("Open", enabled,
                        " class=\"open\" aria-label=\"Open " + HtmlEscape(c.items[i]) + "\"");
    *out += "</li>";
  }
  *out += "</ul>";
}

// A static is a label when it names a control, a value when a label names
// it, else an icon or a text.
void RenderStatic(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  if (ctx.labels != 0) {
    *out += "<label class=\"text\" for=\"" + InputId(ctx.labels) + "\"" + AccessKey(ctx.key) + ">" +
            ctx.text + "</label>";
  } else if (!c.label.empty()) {
    *out += "<output class=\"value\" id=\"" + ctx.id + "\">" + HtmlEscape(c.text) + "</output>";
  } else if ((c.style & SS_TYPEMASK) == SS_ICON) {
    *out += "<span class=\"icon\" role=\"img\" data-icon=\"" + HtmlEscape(c.text) +
            "\" aria-label=\"" + HtmlEscape(c.text) + "\">" + IconGlyph(c.text) + "</span>";
  } else {
    *out += std::string("<span class=\"text\"") +
            (c.id == kMessageBoxTextId ? " id=\"boxtext\">" + HtmlEscape(c.text) : ">" + ctx.text) +
            "</span>";
  }
}

// The control's text ends in what it shows: " (playing)" or " (stopped)".
void RenderAnimation(const RenderContext& ctx, std::string* out) {
  const bool playing = EndsWith(ctx.control.text, " (playing)");
  *out += std::string("<span class=\"icon\" role=\"img\" aria-label=\"") +
          (playing ? "Busy" : "Idle") + "\">" + (playing ? "&#8635;" : "") + "</span>";
}

void RenderGroup(const RenderContext& ctx, std::string* out) {
  const std::string caption = ctx.names != 0 ? "<label for=\"" + InputId(ctx.names) + "\"" +
                                                   AccessKey(ctx.key) + ">" + ctx.text + "</label>"
                                             : ctx.text;
  *out += "<fieldset class=\"group\"><legend>" + caption + "</legend>" + ctx.held + "</fieldset>";
}

// The default button stands out; in a message box it has the focus.
void RenderButton(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool is_default = (c.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  *out +=
      Form(ctx.token, c.hwnd, "click")
          .ButtonHtml(ctx.text, c.enabled,
                      AccessKey(ctx.key) + (is_default ? " class=\"default\" data-default" : ""));
}

// A check box or a radio button.
void RenderCheckBox(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool radio = ctx.kind == "radio";
  *out += Form(ctx.token, c.hwnd, "click")
              .Raw(std::string("<input type=\"") + (radio ? "radio" : "checkbox") + "\" id=\"" +
                   ctx.id + "\" data-send" + (c.check != 0 ? " checked" : "") +
                   (c.check == 2 ? " data-mixed" : "") + ctx.off + AccessKey(ctx.key) +
                   "><label for=\"" + ctx.id + "\">" + ctx.text + "</label>")
              .FallbackButton(radio ? "Choose" : "Change", c.enabled);
}

// An edit's field: a text area for a multi-line edit, else a text input.
// It is sent when the person leaves it (or presses Enter in a one-line
// field, which then presses the dialog's default button), never per
// keystroke, so the page does not reload under the typing.
std::string EditField(const RenderContext& ctx) {
  const Shown& c = ctx.control;
  const bool read_only = (c.style & ES_READONLY) != 0;
  const bool multi_line = (c.style & ES_MULTILINE) != 0;
  const std::string sends = read_only ? "" : multi_line ? " data-send" : " data-send data-enter";
  // The field the program gave the focus has it when the page opens.
  const std::string focus = !c.remote && c.enabled && GetFocus() == c.hwnd ? " autofocus" : "";
  const std::string limit = c.remote ? "" : MaxLength(c.hwnd);
  const std::string state = (read_only ? " readonly" : "") + sends + ctx.off + focus;
  if (!multi_line) {
    return "<input type=\"text\" name=\"v\" id=\"" + ctx.id + "\" value=\"" + HtmlEscape(c.text) +
           "\"" + limit + state + ">";
  }
  const int lines =
      c.height > 0 ? std::clamp(c.height / kLinePixels, 2, kMaxTextLines) : kTextLines;
  return "<textarea name=\"v\" id=\"" + ctx.id + "\" rows=\"" + std::to_string(lines) + "\"" +
         limit + state + ">" + HtmlEscape(c.text) + "</textarea>";
}

void RenderEdit(const RenderContext& ctx, std::string* out) {
  const std::string field = EditField(ctx);
  if ((ctx.control.style & ES_READONLY) != 0) {
    *out += "<div class=\"field\">" + field + "</div>";
    return;
  }
  *out += Form(ctx.token, ctx.control.hwnd, "text")
              .Hidden("k", "")
              .Raw(field)
              .FallbackButton("Set", ctx.control.enabled);
}

// A combo box with a field a person types in: the list's lines are offered
// as choices, and the field is sent as an edit's text is, on leaving it or
// with Enter.
void RenderTypedCombo(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  std::string options;
  for (const std::string& item : c.items) options += "<option value=\"" + HtmlEscape(item) + "\">";
  *out += Form(ctx.token, c.hwnd, "text")
              .Hidden("k", "")
              .Raw("<input type=\"text\" name=\"v\" id=\"" + ctx.id + "\" value=\"" +
                   HtmlEscape(c.text) + "\" list=\"" + ctx.id + "-list\" data-send data-enter" +
                   ctx.off + "><datalist id=\"" + ctx.id + "-list\">" + options + "</datalist>")
              .FallbackButton("Set", c.enabled);
}

// The lines of a list or combo box as a select's options, the selection
// selected.
std::string Options(const Shown& c) {
  std::string options;
  for (size_t i = 0; i < c.items.size(); ++i) {
    options += "<option value=\"" + std::to_string(i) + "\"" +
               (static_cast<INT>(i) == c.selection ? " selected" : "") + ">" +
               HtmlEscape(c.items[i]) + "</option>";
  }
  return options;
}

// A combo box a person only chooses in. An owner-drawn combo's lines are
// colours: the chosen one is shown.
void RenderPickCombo(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool colours = (c.style & CBS_OWNERDRAWFIXED) != 0 && c.selection >= 0 &&
                       static_cast<size_t>(c.selection) < c.item_data.size();
  *out += Form(ctx.token, c.hwnd, "pick")
              .Raw((colours ? Swatch(c.item_data[c.selection]) : std::string()) +
                   "<select name=\"i\" id=\"" + ctx.id + "\" data-send" + ctx.off + ">" +
                   Options(c) + "</select>")
              .FallbackButton("Pick", c.enabled);
}

// A drop-down list's face opens its list when clicked; a program may open
// a list of its own there (shown below the combo box).
void RenderCombo(const RenderContext& ctx, std::string* out) {
  const DWORD type = ctx.control.style & CBS_TYPEMASK;
  if (type == CBS_SIMPLE || type == CBS_DROPDOWN) {
    RenderTypedCombo(ctx, out);
  } else {
    RenderPickCombo(ctx, out);
  }
  if (type == CBS_DROPDOWNLIST) {
    *out += Form(ctx.token, ctx.control.hwnd, "drop")
                .Button("Open", ctx.control.enabled, " class=\"drop\"");
  }
}

// A list box, and a button that opens its selected line.
void RenderList(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const size_t rows = std::clamp<size_t>(c.items.size(), 2, kMaxListRows);
  *out += Form(ctx.token, c.hwnd, "pick")
              .Raw("<select name=\"i\" id=\"" + ctx.id + "\" size=\"" + std::to_string(rows) +
                   "\" data-send" + ctx.off + ">" + Options(c) + "</select>")
              .FallbackButton("Pick", c.enabled);
  if (c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()) {
    *out += Form(ctx.token, c.hwnd, "open")
                .Hidden("i", std::to_string(c.selection))
                .Button("Open", c.enabled, " class=\"open\"");
  }
}

// One tab stop for the strip; the arrow keys move between its tabs.
void RenderTabs(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  *out += "<div class=\"tabs\" role=\"tablist\">";
  for (size_t i = 0; i < c.items.size(); ++i) {
    const bool current = static_cast<INT>(i) == c.selection;
    *out += Form(ctx.token, c.hwnd, "tab")
                .Hidden("i", std::to_string(i))
                .Button(c.items[i], c.enabled,
                        " id=\"" + ctx.id + "_t" + std::to_string(i) + "\"" +
                            (current ? " class=\"tab current\" role=\"tab\" aria-selected=\"true\""
                                       " aria-current=\"page\""
                                     : " class=\"tab\" role=\"tab\" aria-selected=\"false\""
                                       " tabindex=\"-1\""));
  }
  *out += "</div>";
}

// Another program's tree: its items in tree order, named by their row.
void RenderRemoteTree(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  *out += "<ul class=\"tree\">";
  for (size_t i = 0; i < c.items.size(); ++i) {
    const std::string row = std::to_string(i);
    const INT image = i < c.item_checks.size() ? c.item_checks[i] : 0;
    *out += "<li data-row=\"" + row + "\">";
    if (image != 0) {
      *out += Form(ctx.token, c.hwnd, "tree")
                  .Hidden("i", row)
                  .Hidden("p", "box")
                  .Button(TreeCheckWord(image - 1), c.enabled,
                          " class=\"mark\" data-check=\"" + std::to_string(image - 1) + "\"");
    }
    *out += Form(ctx.token, c.hwnd, "tree")
                .Hidden("i", row)
                .Hidden("p", "label")
                .Button(c.items[i], c.enabled, " class=\"item\"");
    *out += "</li>";
  }
  *out += "</ul>";
}

void RenderTreeControl(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  if (c.remote) {
    RenderRemoteTree(ctx, out);
    return;
  }
  size_t budget = kMaxTreeItems;
  if (HTREEITEM root = TreeGetRoot(c.hwnd)) {
    RenderTree(c.hwnd, root, c.enabled, ctx.token, 0, &budget, out);
  }
}

void RenderProgress(const RenderContext& ctx, std::string* out) {
  const RangeState& r = ctx.control.range;
  *out += "<progress id=\"" + ctx.id + "\"";
  if (r.max > r.min) {
    *out += " max=\"" + std::to_string(static_cast<long long>(r.max) - r.min) + "\" value=\"" +
            std::to_string(std::clamp<long long>(static_cast<long long>(r.pos) - r.min, 0,
                                                 static_cast<long long>(r.max) - r.min)) +
            "\"";
  }
  *out += "></progress>";
}

// A spin or a slider.
void RenderRange(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const RangeState& r = c.range;
  *out += Form(ctx.token, c.hwnd, "range")
              .Raw("<input name=\"v\" id=\"" + ctx.id + "\" type=\"" +
                   (ctx.kind == "slider" ? "range" : "number") + "\" value=\"" +
                   std::to_string(r.pos) + "\" min=\"" + std::to_string(r.min) + "\" max=\"" +
                   std::to_string(r.max) + "\" data-send" + ctx.off +
                   (c.named_by_buddy ? " aria-label=\"" + MnemonicText(c.label) + "\"" : "") + ">")
              .FallbackButton("Set", c.enabled);
}

// A rebar holds its bands' windows; a tool bar its buttons, each a control
// of its own.
void RenderBar(const RenderContext& ctx, std::string* out) {
  *out += ctx.kind == "ToolbarWindow32" ? "<div class=\"toolbar\" role=\"toolbar\">"
                                        : "<div class=\"rebar\">";
  RenderChildren(ctx.control.hwnd, ctx.control.remote, ctx.token, ctx.depth + 1, out);
  *out += "</div>";
}

// A control of a kind no renderer knows shows its text.
void RenderOther(const RenderContext& ctx, std::string* out) {
  *out += "<span class=\"text\">" + HtmlEscape(ctx.control.text) + "</span>";
}

using Renderer = void (*)(const RenderContext& ctx, std::string* out);

struct KindRenderer {
  const char* kind;  // as ControlKind names it
  Renderer render;
};

const KindRenderer kRenderers[] = {
    {"static", RenderStatic},
    {"animation", RenderAnimation},
    {"group", RenderGroup},
    {"button", RenderButton},
    {"check box", RenderCheckBox},
    {"radio", RenderCheckBox},
    {"edit", RenderEdit},
    {"combo", RenderCombo},
    {"check list", RenderCheckList},
    {"list", RenderList},
    {"tab", RenderTabs},
    {"tree", RenderTreeControl},
    {"progress", RenderProgress},
    {"spin", RenderRange},
    {"slider", RenderRange},
    {"ReBarWindow32", RenderBar},
    {"ToolbarWindow32", RenderBar},
};

Renderer RendererOf(const std::string& kind) {
  for (const KindRenderer& row : kRenderers) {
    if (kind == row.kind) return row.render;
  }
  return RenderOther;
}

// A child dialog (a property page) is a section of the page, shown only
// while it is.
void RenderPage(const Shown& c, const std::string& token, int depth, std::string* out) {
  if (!c.visible) return;
  *out += "<section class=\"page\" data-hwnd=\"" + std::to_string(c.hwnd) + "\">";
  if (!c.text.empty()) *out += "<h2>" + HtmlEscape(c.text) + "</h2>";
  RenderChildren(c.hwnd, c.remote, token, depth + 1, out);
  *out += "</section>";
}

// A control in a box that carries its id, kind and state, drawn by the
// renderer of its kind. `labels`, `held` and `names` as in RenderContext.
void RenderControl(const Shown& c, HWND labels, const std::string& token, int depth,
                   std::string* out, const std::string& held = {}, HWND names = 0) {
  const std::string kind = ControlKind(c.class_name, c.style);
  if (kind == "dialog") {
    RenderPage(c, token, depth, out);
    return;
  }
  *out += "<div class=\"control\" data-id=\"" + std::to_string(c.id) + "\" data-kind=\"" +
          HtmlEscape(kind) + "\" data-enabled=\"" + (c.enabled ? "1" : "0") + "\" data-visible=\"" +
          (c.visible ? "1" : "0") + "\" data-checked=\"" + std::to_string(c.check) +
          "\" data-selected=\"" + std::to_string(c.selection) + "\" title=\"" + HtmlEscape(kind) +
          " " + std::to_string(c.id) + "\"" + (c.visible ? "" : " hidden") + ">";
  RenderContext ctx{c, kind, labels, held, names, token, depth};
  ctx.text = MnemonicHtml(c.text, &ctx.key);
  ctx.id = InputId(c.hwnd);
  ctx.off = c.enabled ? "" : " disabled";
  RendererOf(kind)(ctx, out);
  *out += "</div>";
  // What a combo box opened below itself (a pop-up of its own).
  if (kind == "combo") RenderChildren(c.hwnd, c.remote, token, depth + 1, out);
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

// The children of one window as they are drawn, for the page `token`
// names at nesting `depth`.
struct Siblings {
  std::vector<Shown> shown;  // in the model's order
  std::vector<HWND> labels;  // per control: the control it names as a label, or 0
  const std::string& token;
  int depth;
};

std::vector<Shown> Children(HWND parent, bool remote) {
  std::vector<Shown> shown;
  if (!remote) {
    for (HWND child : ListWindows(parent)) {
      if (auto c = Local(child)) shown.push_back(std::move(*c));
    }
    return shown;
  }
  HWND child = 0;
  for (size_t n = 0; n < kMaxRemoteChildren; ++n) {
    child = internal::RemoteFindChild(parent, child, nullptr, nullptr);
    if (child == 0) break;
    if (auto c = Remote(child)) shown.push_back(std::move(*c));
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
      RenderControl(shown[i], s->labels[i], s->token, s->depth, out);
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
      RenderControl(shown[k], s->labels[k], s->token, s->depth, &held);
    }
    RenderControl(shown[i], s->labels[i], s->token, s->depth, out, held, names);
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
      RenderControl(shown[order[k]], s.labels[order[k]], s.token, s.depth, out);
    }
    if (end - at > 1) *out += "</div>";
    at = end;
  }
}

// Labels follow the model's order, whatever the layout.
void RenderChildren(HWND parent, bool remote, const std::string& token, int depth,
                    std::string* out) {
  if (depth > kMaxDepth) return;
  Siblings s{Children(parent, remote), {}, token, depth};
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
void RenderSystemMenu(HWND hwnd, const std::string& token, std::string* out) {
  const Menu* menu = GetSystemMenu(hwnd, FALSE);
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
             Form(token, hwnd, "system")
                 .Hidden("i", std::to_string(id))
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
void RenderTray(const std::string& token, std::string* out) {
  *out += "<section class=\"tray\"><h2>Notification area</h2>";
  const std::vector<NotifyIcon> icons = NotifyIcons();
  if (icons.empty()) *out += "<p>No icons.</p>";
  *out += "<ul>";
  for (const NotifyIcon& icon : icons) {
    *out += "<li class=\"icon\" data-owner=\"" + std::to_string(icon.owner) +
            "\"><span class=\"tip\">" + HtmlEscape(icon.tip) + "</span> ";
    *out += Form(token, icon.owner, "tray")
                .Hidden("i", std::to_string(icon.id))
                .Hidden("m", "menu")
                .Button("Menu", true, " class=\"tray-menu\"");
    *out += Form(token, icon.owner, "tray")
                .Hidden("i", std::to_string(icon.id))
                .Hidden("m", "open")
                .Button("Open", true);
    *out += "</li>";
  }
  *out += "</ul></section>";
}

// Each open menu, its items indented by depth, and a button that dismisses
// it.
void RenderOpenMenus(const std::string& token, std::string* out) {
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
        *out += Form(token, menu.owner, "menu")
                    .Hidden("s", std::to_string(menu.serial))
                    .Hidden("i", std::to_string(item.id))
                    .ButtonHtml((item.state & MF_CHECKED ? "* " : "") + text, !greyed,
                                greyed ? std::string() : AccessKey(key));
      }
      *out += "</li>";
    }
    *out += "</ul>";
    *out += Form(token, menu.owner, "menu")
                .Hidden("s", std::to_string(menu.serial))
                .Hidden("i", "0")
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

}  // namespace

std::string MnemonicHtml(const std::string& text, std::string* key) {
  std::string out;
  bool marked = false;  // only the first mark is the key
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&' || i + 1 == text.size()) {
      out += HtmlEscape(text.substr(i, 1));
      continue;
    }
    ++i;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '&' || marked || c < 0x21) {
      // "&&" is an ampersand; a later mark or a marked space or control
      // character marks no key and is shown as it stands.
      out += HtmlEscape(text.substr(i, 1));
      continue;
    }
    marked = true;
    if (key != nullptr) *key = std::string(1, static_cast<char>(c));
    out += "<u>" + HtmlEscape(std::string(1, static_cast<char>(c))) + "</u>";
  }
  return out;
}

std::string ControlKind(const std::string& class_name, DWORD style) {
  if (class_name == "Static") return "static";
  if (class_name == "Edit") return "edit";
  if (class_name == "Button") {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE:
        return "check box";
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON:
        return "radio";
      case BS_GROUPBOX:
        return "group";
      default:
        return "button";
    }
  }
  if (class_name == "ListBox") return "list";
  if (class_name == kCheckListClass || class_name == "SysListView32") return "check list";
  if (class_name == "ComboBox") return "combo";
  if (class_name == "SysTreeView32") return "tree";
  if (class_name == "SysTabControl32") return "tab";
  if (class_name == "msctls_updown32") return "spin";
  if (class_name == "msctls_trackbar32") return "slider";
  if (class_name == "msctls_progress32") return "progress";
  if (class_name == "SysAnimate32") return "animation";
  if (class_name == "#32770") return "dialog";
  return class_name;
}

bool IsWithin(HWND page, HWND target) {
  for (int depth = 0; target != 0 && depth <= kMaxDepth + 2; ++depth) {
    if (target == page) return true;
    target = GetParent(target);
  }
  return false;
}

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
  RenderTray(token, &out);
  RenderOpenMenus(token, &out);
  RenderWindowList(&out);
  return out;
}

std::optional<std::string> RenderWindow(HWND hwnd, const std::string& token) {
  if (auto info = DescribeWindow(hwnd)) {
    if (info->parent != 0) return std::nullopt;  // pages show top-level windows
    const bool box = GetDlgItem(hwnd, kMessageBoxTextId) != 0;
    std::string out = std::string("<section class=\"dialog") + (box ? " box" : "") +
                      "\" data-hwnd=\"" + std::to_string(hwnd) + "\"" + (box ? kBoxRole : "") +
                      (box ? "><h1 id=\"boxtitle\">" : "><h1>") +
                      HtmlEscape(info->text.empty() ? info->class_name : info->text) + "</h1>";
    if (!info->visible) out += "<p class=\"note\">This window is hidden.</p>";
    RenderSystemMenu(hwnd, token, &out);
    RenderChildren(hwnd, false, token, 0, &out);
    out += "</section>";
    return out;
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
    RenderChildren(hwnd, true, token, 0, &out);
    out += "</section>";
    return out;
  }
  return std::nullopt;
}

}  // namespace lumora::view
