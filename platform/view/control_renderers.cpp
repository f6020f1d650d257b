// The renderers of the window view's controls, one a kind (see
// control_renderers.h), and the table that names them.
#include "platform/view/control_renderers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/controls/edit_control.h"
#include "platform/controls/message_box.h"
#include "platform/controls/tree_control.h"

namespace lumora::view {

namespace {

constexpr size_t kMaxTreeItems = 5000;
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

void RenderTree(HWND tree, HTREEITEM first, bool enabled, int depth, size_t* budget,
                std::string* out) {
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
      ActionButton action =
          ActionButton(tree, "tree").With("i", std::to_string(item)).With("p", "box");
      *out += action
                  .Raw("<input type=\"checkbox\" class=\"mark\" id=\"" + box + "\"" +
                       action.Sends() + " data-check=\"" + std::to_string(check) + "\"" +
                       (check != 0 ? " checked" : "") + (check == 2 ? " data-mixed" : "") +
                       (enabled ? "" : " disabled") + " aria-label=\"" +
                       HtmlEscape(TreeGetItemText(tree, item)) + "\" title=\"" +
                       TreeCheckWord(check) + "\">")
                  .FallbackButton(TreeCheckWord(check), enabled);
    }
    *out += ActionButton(tree, "tree")
                .With("i", std::to_string(item))
                .With("p", "label")
                .Button(TreeGetItemText(tree, item), enabled, " class=\"item\"");
    if (HTREEITEM child = TreeGetChild(tree, item)) {
      RenderTree(tree, child, enabled, depth + 1, budget, out);
    }
    *out += "</li>";
  }
  *out += "</ul>";
}

// A check list: a check box per line, named by the line's text, and a
// button that opens the line (its double click). A check list box's
// lines are checked as a check box is (0 clear, 1 checked, 2
// indeterminate); a list view's carry the folder states, whose word is
// shown beside the box.
void RenderCheckList(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool enabled = c.enabled;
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
    ActionButton action = ActionButton(c.hwnd, "check").With("i", index);
    *out += action
                .Raw("<input type=\"checkbox\" class=\"mark\" id=\"" + box + "\"" + action.Sends() +
                     " data-check=\"" + std::to_string(check) + "\"" + (on ? " checked" : "") +
                     (mixed ? " data-mixed" : "") + (enabled ? "" : " disabled") +
                     "><label class=\"item\" for=\"" + box + "\">" + HtmlEscape(c.items[i]) +
                     "</label>" +
                     (folder_states ? " <span class=\"state\">" + FolderCheckWord(check) + "</span>"
                                    : std::string()))
                .FallbackButton("Change", enabled);
    *out += ActionButton(c.hwnd, "open")
                .With("i", index)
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
  *out += ActionButton(c.hwnd, "click")
              .ButtonHtml(ctx.text, c.enabled,
                          " id=\"" + ctx.id + "\"" + AccessKey(ctx.key) +
                              (is_default ? " class=\"default\" data-default" : ""));
}

// A check box or a radio button.
void RenderCheckBox(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const bool radio = ctx.kind == "radio";
  ActionButton action(c.hwnd, "click");
  *out += action
              .Raw(std::string("<input type=\"") + (radio ? "radio" : "checkbox") + "\" id=\"" +
                   ctx.id + "\"" + action.Sends() + (c.check != 0 ? " checked" : "") +
                   (c.check == 2 ? " data-mixed" : "") + ctx.off + AccessKey(ctx.key) +
                   "><label for=\"" + ctx.id + "\">" + ctx.text + "</label>")
              .FallbackButton(radio ? "Choose" : "Change", c.enabled);
}

// The attributes of a field a person types a control's text in: it is
// named after the control, and the text the page showed travels beside it
// (OriginalField), so that a press applies the person's typing first. The
// page's script sends the text when the person leaves the field (or
// presses Enter in a one-line field, which then presses the dialog's
// default button), never per keystroke, so the page does not reload under
// the typing.
std::string TextFieldAttributes(const Shown& c, bool one_line) {
  return " data-edit" + std::string(one_line ? " data-enter" : "") +
         " data-do=\"a=text&amp;w=" + std::to_string(c.hwnd) + "\"";
}

std::string OriginalField(const Shown& c) {
  return "<input type=\"hidden\" name=\"" + FieldName('o', c.hwnd) + "\" value=\"" +
         HtmlEscape(c.text) + "\">";
}

// An edit's field: a text area for a multi-line edit, else a text input.
std::string EditField(const RenderContext& ctx) {
  const Shown& c = ctx.control;
  const bool read_only = (c.style & ES_READONLY) != 0;
  const bool multi_line = (c.style & ES_MULTILINE) != 0;
  const std::string field = read_only ? "" : TextFieldAttributes(c, !multi_line);
  // The field the program gave the focus has it when the page opens.
  const std::string focus = !c.remote && c.enabled && GetFocus() == c.hwnd ? " autofocus" : "";
  const std::string limit = c.remote ? "" : MaxLength(c.hwnd);
  const std::string state = (read_only ? " readonly" : "") + field + ctx.off + focus;
  const std::string name = " name=\"" + FieldName('v', c.hwnd) + "\"";
  if (!multi_line) {
    return "<input type=\"text\"" + name + " id=\"" + ctx.id + "\" value=\"" + HtmlEscape(c.text) +
           "\"" + limit + state + ">";
  }
  const int lines =
      c.height > 0 ? std::clamp(c.height / kLinePixels, 2, kMaxTextLines) : kTextLines;
  // The parser drops a line break right after the start tag: one is given
  // for it to drop, so that a text starting with a blank line keeps it.
  return "<textarea" + name + " id=\"" + ctx.id + "\" rows=\"" + std::to_string(lines) + "\"" +
         limit + state + ">\n" + HtmlEscape(c.text) + "</textarea>";
}

void RenderEdit(const RenderContext& ctx, std::string* out) {
  const std::string field = EditField(ctx);
  if ((ctx.control.style & ES_READONLY) != 0) {
    *out += "<div class=\"field\">" + field + "</div>";
    return;
  }
  *out += ActionButton(ctx.control.hwnd, "text")
              .Raw(field + OriginalField(ctx.control))
              .FallbackButton("Set", ctx.control.enabled);
}

// A combo box with a field a person types in: the list's lines are offered
// as choices, and the field is sent as an edit's text is, on leaving it or
// with Enter.
void RenderTypedCombo(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  std::string options;
  for (const std::string& item : c.items) options += "<option value=\"" + HtmlEscape(item) + "\">";
  *out += ActionButton(c.hwnd, "text")
              .Raw("<input type=\"text\" name=\"" + FieldName('v', c.hwnd) + "\" id=\"" + ctx.id +
                   "\" value=\"" + HtmlEscape(c.text) + "\" list=\"" + ctx.id + "-list\"" +
                   TextFieldAttributes(c, true) + ctx.off + "><datalist id=\"" + ctx.id +
                   "-list\">" + options + "</datalist>" + OriginalField(c))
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
  ActionButton action(c.hwnd, "pick");
  *out += action
              .Raw((colours ? Swatch(c.item_data[c.selection]) : std::string()) +
                   "<select name=\"" + FieldName('i', c.hwnd) + "\" id=\"" + ctx.id + "\"" +
                   action.Sends() + ctx.off + ">" + Options(c) + "</select>")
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
    *out += ActionButton(ctx.control.hwnd, "drop")
                .Button("Open", ctx.control.enabled, " class=\"drop\"");
  }
}

// A list box, and a button that opens its selected line.
void RenderList(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  const size_t rows = std::clamp<size_t>(c.items.size(), 2, kMaxListRows);
  ActionButton action(c.hwnd, "pick");
  *out += action
              .Raw("<select name=\"" + FieldName('i', c.hwnd) + "\" id=\"" + ctx.id + "\" size=\"" +
                   std::to_string(rows) + "\"" + action.Sends() + ctx.off + ">" + Options(c) +
                   "</select>")
              .FallbackButton("Pick", c.enabled);
  if (c.selection >= 0 && static_cast<size_t>(c.selection) < c.items.size()) {
    *out += ActionButton(c.hwnd, "open")
                .With("i", std::to_string(c.selection))
                .Button("Open", c.enabled, " class=\"open\"");
  }
}

// One tab stop for the strip; the arrow keys move between its tabs.
void RenderTabs(const RenderContext& ctx, std::string* out) {
  const Shown& c = ctx.control;
  *out += "<div class=\"tabs\" role=\"tablist\">";
  for (size_t i = 0; i < c.items.size(); ++i) {
    const bool current = static_cast<INT>(i) == c.selection;
    *out += ActionButton(c.hwnd, "tab")
                .With("i", std::to_string(i))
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
      *out += ActionButton(c.hwnd, "tree")
                  .With("i", row)
                  .With("p", "box")
                  .Button(TreeCheckWord(image - 1), c.enabled,
                          " class=\"mark\" data-check=\"" + std::to_string(image - 1) + "\"");
    }
    *out += ActionButton(c.hwnd, "tree")
                .With("i", row)
                .With("p", "label")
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
    RenderTree(c.hwnd, root, c.enabled, 0, &budget, out);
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
  ActionButton action(c.hwnd, "range");
  *out += action
              .Raw("<input name=\"" + FieldName('v', c.hwnd) + "\" id=\"" + ctx.id + "\" type=\"" +
                   (ctx.kind == "slider" ? "range" : "number") + "\" value=\"" +
                   std::to_string(r.pos) + "\" min=\"" + std::to_string(r.min) + "\" max=\"" +
                   std::to_string(r.max) + "\"" + action.Sends() + ctx.off +
                   (c.named_by_buddy ? " aria-label=\"" + MnemonicText(c.label) + "\"" : "") + ">")
              .FallbackButton("Set", c.enabled);
}

// A rebar holds its bands' windows; a tool bar its buttons, each a control
// of its own.
void RenderBar(const RenderContext& ctx, std::string* out) {
  *out += ctx.kind == "ToolbarWindow32" ? "<div class=\"toolbar\" role=\"toolbar\">"
                                        : "<div class=\"rebar\">";
  RenderChildren(ctx.control.hwnd, ctx.control.remote, ctx.depth + 1, out);
  *out += "</div>";
}

// A control of a kind no renderer knows shows its text.
void RenderOther(const RenderContext& ctx, std::string* out) {
  *out += "<span class=\"text\">" + HtmlEscape(ctx.control.text) + "</span>";
}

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

// `value` as a query string holds it: letters and digits as they are,
// every other byte as %XX.
std::string QueryValue(const std::string& value) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

}  // namespace

Renderer RendererOf(const std::string& kind) {
  for (const KindRenderer& row : kRenderers) {
    if (kind == row.kind) return row.render;
  }
  return RenderOther;
}

ActionButton::ActionButton(HWND target, const char* action)
    : spec_(std::string("a=") + action + "&w=" + std::to_string(target)) {}

ActionButton& ActionButton::With(const char* name, const std::string& value) {
  spec_ += std::string("&") + name + "=" + QueryValue(value);
  return *this;
}

ActionButton& ActionButton::Raw(const std::string& html) {
  html_ += html;
  return *this;
}

std::string ActionButton::Sends() const {
  return " data-send data-do=\"" + HtmlEscape(spec_) + "\"";
}

std::string ActionButton::Button(const std::string& text, bool enabled,
                                 const std::string& attrs) const {
  return ButtonHtml(HtmlEscape(text), enabled, attrs);
}

std::string ActionButton::FallbackButton(const std::string& text, bool enabled) const {
  return html_ + "<noscript><button name=\"do\" value=\"" + HtmlEscape(spec_) + "\"" +
         (enabled ? "" : " disabled") + ">" + HtmlEscape(text) + "</button></noscript>";
}

std::string ActionButton::ButtonHtml(const std::string& html, bool enabled,
                                     const std::string& attrs) const {
  return html_ + "<button name=\"do\" value=\"" + HtmlEscape(spec_) + "\"" +
         (enabled ? "" : " disabled") + attrs + ">" + html + "</button>";
}

std::string AccessKey(const std::string& key) {
  return key.empty() ? std::string() : " accesskey=\"" + HtmlEscape(key) + "\"";
}

std::string InputId(HWND hwnd) { return std::string("c").append(std::to_string(hwnd)); }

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

}  // namespace lumora::view
