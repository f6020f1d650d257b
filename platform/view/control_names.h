// What the window view's pages and its renderers both call a control by:
// the names of its values in a page's form, its text with the access key
// marked, and the kind a person sees. Below both, so that neither needs
// the other.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace lumora::view {

// The name a page's form gives a value of control `hwnd`: `what` 'v' for
// the text of its field (or a range's position), 'o' for the text the
// page showed in a field a person types in, 'i' for a list's chosen line.
// Every press of the page's form carries them all.
std::string FieldName(char what, HWND hwnd);

// A control's or menu item's text as a person reads it, as escaped HTML:
// "&" before a character marks it as the access key, shown underlined, and
// "&&" is "&". *key (when given) gets the first marked character, and stays
// as it is when the text marks none.
std::string MnemonicHtml(const std::string& text, std::string* key);

// The kind a person sees for a control: "static", "edit", "check box",
// "radio", "group", "button", "list", "check list" (a check list box or a
// list view: every line has a check box, whatever it holds now), "combo",
// "tree", "tab", "spin", "slider", "progress", "dialog", or the class name.
std::string ControlKind(const std::string& class_name, DWORD style);

}  // namespace lumora::view
