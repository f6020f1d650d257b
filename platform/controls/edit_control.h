// Edit controls' text limit (EM_LIMITTEXT): the most characters a person
// can type into an edit. It limits typing only, as on Windows: text the
// program sets (SetWindowText) is kept whole. A view page offers the limit
// to the browser; each place where a person's typing arrives (a view's
// "text" action, DialogModel::TypeAndLeave) keeps only what the limit lets
// through.
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

namespace lumora {

// 0: no limit. A window of another process, or none, does nothing.
PLATFORM_EXPORT void SetEditTextLimit(HWND edit, UINT chars);
// 0 for no limit, or for a window that is not this process's.
PLATFORM_EXPORT UINT GetEditTextLimit(HWND edit);
// What a one-line edit takes from a person while no limit is set.
inline constexpr UINT kDefaultEditTextLimit = 32767;

// What typing `text` into `edit` leaves: its first characters up to the
// limit (kDefaultEditTextLimit for a one-line edit that has none); in a
// one-line edit or a combo box's field, only what comes before the first
// line break.
PLATFORM_EXPORT std::string TypedText(HWND edit, std::string text);

}  // namespace lumora
