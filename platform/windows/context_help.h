// Context-help mode. The system's context-help command (WM_SYSCOMMAND with
// SC_CONTEXTHELP, which DefWindowProc turns into EnterContextHelp) puts a
// window into the mode; the next click a person makes on one of its
// controls asks for that control's help (WM_HELP to the window) instead of
// working the control, and ends the mode. One window of the process is in
// the mode at a time; a new one takes it over.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

// WM_SYSCOMMAND's context-help command.
constexpr WPARAM SC_CONTEXTHELP = 0xF180;
// Extended style: the caption's context-help button.
constexpr DWORD WS_EX_CONTEXTHELP = 0x00000400;

namespace lumora {

PLATFORM_EXPORT void EnterContextHelp(HWND window);
// The window in context-help mode; 0 when none is (or it is gone).
PLATFORM_EXPORT HWND ContextHelpWindow();
PLATFORM_EXPORT void EndContextHelp();
// A click on `control` in context-help mode: ends the mode and sends the
// mode's window WM_HELP with a HELPINFO of the control (HELPINFO_WINDOW,
// its id and handle). False, leaving the mode as it is, when no window is
// in the mode or `control` is not that window or one of its descendants.
PLATFORM_EXPORT bool ClickForHelp(HWND control);

}  // namespace lumora
