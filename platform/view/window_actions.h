// What a person does on a view page, carried out as on Windows: the control
// changes its own state, then tells its parent with the message the control
// sends there (WM_COMMAND with BN_CLICKED, EN_CHANGE, LBN_SELCHANGE,
// CBN_SELCHANGE, ...; WM_NOTIFY for tab, tree and list-view
// notifications), so that the program's own handlers decide what follows.
// The messages are sent to the window's owning thread from a thread of the
// action's own, since a handler may open a modal window that waits for the
// person; the caller waits only a moment for the handlers to end. A
// control of another process's published tree changes and notifies in that
// process, through its tree's endpoint (its tree items are not reached).
#pragma once

#include <map>
#include <string>

#include "platform/win_types.h"

namespace lumora::view {

// `kind`: "click", "text" (v; k "enter" then presses the dialog's default
// button, as Enter in the edit does), "enter" (on a control or a top-level
// window: what Enter there presses), "pick" (i), "check" (i), "open" (i), "tab"
// (i), "tree" (i, p "label" or "box"), "range" (v) on control `target`;
// "tray" (i: icon id, m "menu" or "open") on the icon's window `target`;
// "menu" (s: open menu, i: item or 0) on the menu's owner `target`;
// "system" (i: item) on a top-level window `target` of this process: the
// item of its system menu. A "click" with k "ctrl" was made with Ctrl held
// (platform/windows/keyboard.h), which the handlers then read.
// False, with *error, when it cannot happen: no such window of this
// process or of this installation's other processes, a control that is disabled or not shown, a
// read-only edit, an index or value out of range.
bool PerformAction(const std::string& kind, HWND target,
                   const std::map<std::string, std::string>& fields, std::string* error);

}  // namespace lumora::view
