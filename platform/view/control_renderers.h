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
#include "platform/view/control_names.h"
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
  int depth;
  // Set from the control before it is drawn:
  std::string key{};   // the access key its text marks, or empty
  std::string text{};  // its text as escaped HTML, the access key underlined
  std::string id{};    // the id of its input element
  std::string off{};   // " disabled" when it is disabled
};

// A button of the page's one form that asks for an action on `target`:
// it is named "do", and its value holds the action's fields as a query
// string ("a=click&w=123"). What a control shows that a person changes
// (a field's text, a list's line) stays in the form under the control's
// own name (FieldName), so that every press carries it.
class ActionButton {
 public:
  ActionButton(HWND target, const char* action);
  // Adds a field to the action.
  ActionButton& With(const char* name, const std::string& value);
  // Markup put before the button.
  ActionButton& Raw(const std::string& html);
  // The attributes of an element that asks for the action, through the
  // page's script, when the person changes it.
  std::string Sends() const;
  std::string Button(const std::string& text, bool enabled, const std::string& attrs = {}) const;
  // A button only a browser without script shows: the page's script asks
  // for the action when the element before it changes.
  std::string FallbackButton(const std::string& text, bool enabled) const;
  // `html` is markup already escaped.
  std::string ButtonHtml(const std::string& html, bool enabled,
                         const std::string& attrs = {}) const;

 private:
  std::string spec_;  // the action's fields, URL-encoded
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
// `remote`) at nesting `depth`; the page defines it.
void RenderChildren(HWND parent, bool remote, int depth, std::string* out);

using Renderer = void (*)(const RenderContext& ctx, std::string* out);

// The renderer of controls of `kind` (as ControlKind names it); a kind no
// renderer knows shows the control's text.
Renderer RendererOf(const std::string& kind);

}  // namespace lumora::view
