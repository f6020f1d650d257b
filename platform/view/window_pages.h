// The window view's pages, as HTML fragments that the server wraps: the
// desktop (tray icons with their open menus, and this user's top-level
// windows of the product, this process's and those other processes of the
// same installation published) and a window (a dialog, property sheet or
// message box of this process or another process's published window, its
// controls in their order, each with its
// kind, text and state, and a form per thing a person can do to it).
//
// Every text is escaped. A page is one form that posts to /act with the
// page's token; each of its buttons names the action it asks for.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win_types.h"

namespace lumora::view {

std::string RenderDesktop(const std::string& token);

// nullopt when `hwnd` is no window this page can show.
std::optional<std::string> RenderWindow(HWND hwnd, const std::string& token);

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

// What is open now that a page may bring forward, oldest first: each
// shown top-level window of this installation as "w<hwnd>" with its page
// "/w/<hwnd>", and each open menu as "m<serial>" with the desktop "/".
struct OpenThing {
  std::string key;
  std::string page;
};
std::vector<OpenThing> OpenThings();

// True when `target` is `page` or a window below it.
bool IsWithin(HWND page, HWND target);

// True when process `pid` belongs to this user and runs on this
// installation's root.
bool SameInstallation(DWORD pid);

}  // namespace lumora::view
