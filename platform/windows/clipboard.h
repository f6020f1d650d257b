// The clipboard: one per user, shared by the user's processes, holding
// text. Text is kept as UTF-8, as on Linux desktops; readers convert it at
// their edge (a rich-edit paste takes it as it stands).
//
// One owner at a time: OpenClipboard takes the user's clipboard lock for a
// window of this process until CloseClipboard; while another window (of any
// of the user's processes) holds it, OpenClipboard fails. Emptying and
// setting need the clipboard open; reading does not (a set is one atomic
// replacement, so a reader sees the old text or the new).
#pragma once

#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

PLATFORM_EXPORT BOOL OpenClipboard(HWND owner);
PLATFORM_EXPORT BOOL CloseClipboard();
PLATFORM_EXPORT BOOL EmptyClipboard();

namespace lumora {

// FALSE unless this process has the clipboard open.
PLATFORM_EXPORT BOOL SetClipboardText(const std::string& utf8);
// nullopt when the clipboard holds no text.
PLATFORM_EXPORT std::optional<std::string> GetClipboardText();

// The rich-edit control as far as clipboard reading needs it: an edit
// whose WM_PASTE replaces its text by the clipboard's (the caller empties
// it first) and whose EM_CANPASTE says whether there is text to paste.
inline constexpr UINT kWmPaste = 0x0302;
inline constexpr UINT kEmCanPaste = 0x0400 + 50;
PLATFORM_EXPORT HWND CreateRichEdit(HWND parent, UINT id);

}  // namespace lumora
