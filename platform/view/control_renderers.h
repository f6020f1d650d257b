// The named renderers of the window view's controls (window_pages.h): for
// each kind of control a person sees, the HTML that shows it with its
// state and the forms that act on it. The page decides which static names
// which control and draws the controls in groups or rows, each in a box,
// by the renderer RendererOf gives for its kind; what both need is here.
#pragma once

#include <string>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/net/html_escape.h"
#include "platform/win_types.h"
#include "platform/windows/window.h"

namespace lumora::view {

// Deepest nesting of child dialogs and tree items drawn.
constexpr int kMaxDepth = 16;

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

// A form that acts on `target` when its button is pressed.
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

// The access key of a text, as an attribute, or nothing.
std::string AccessKey(const std::string& key);

// The id of a control's input element, for the label that names it.
std::string InputId(HWND hwnd);

// A text with its access key's mark taken out, as escaped HTML.
std::string MnemonicText(const std::string& text);

bool EndsWith(const std::string& text, const std::string& end);

// Draws the children of `parent` (a window of another process when
// `remote`) for the page `token` names, at nesting `depth`; the page
// defines it.
void RenderChildren(HWND parent, bool remote, const std::string& token, int depth,
                    std::string* out);

using Renderer = void (*)(const RenderContext& ctx, std::string* out);

// The renderer of controls of `kind` (as ControlKind names it); a kind no
// renderer knows shows the control's text.
Renderer RendererOf(const std::string& kind);

}  // namespace lumora::view
