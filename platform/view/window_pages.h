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

#include "platform/view/control_names.h"
#include "platform/win_types.h"

namespace lumora::view {

std::string RenderDesktop(const std::string& token);

// nullopt when `hwnd` is no window this page can show. `shown`, when
// given, gets the window and each window below it that the page drew.
std::optional<std::string> RenderWindow(HWND hwnd, const std::string& token,
                                        std::vector<HWND>* shown = nullptr);

// What is open now that a page may bring forward, oldest first: each
// shown top-level window of this installation as "w<hwnd>" with its page
// "/w/<hwnd>", and each open menu as "m<serial>" with the desktop "/".
struct OpenThing {
  std::string key;
  std::string page;
};
std::vector<OpenThing> OpenThings();

// True when process `pid` belongs to this user and runs on this
// installation's root.
bool SameInstallation(DWORD pid);

}  // namespace lumora::view
