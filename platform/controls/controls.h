// What controls tell their dialog, with the Win32 values: list, check-list,
// edit and tab-control notifications. The WM_NOTIFY header and the record
// of a help request they come with are the window layer's
// (platform/windows/window_messages.h); the records travel as pointer
// tokens (platform/windows/message_param.h), so they never leave their
// process.
#pragma once

#include "platform/win_geometry.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

// WM_COMMAND notification codes (high word of wParam).
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CLBN_CHKCHANGE = 40;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;

// The class of a check list box: a list box whose every line has a check
// box, its item check (platform/windows/window.h) read as a check box's: 0 clear,
// 1 checked, 2 indeterminate. A plain "ListBox" has no boxes to show.
constexpr char kCheckListClass[] = "CheckListBox";

// Button styles (the low four bits of a "Button" control's style).
constexpr DWORD BS_TYPEMASK = 0xF;
// A static that shows an icon (its text names it) rather than text.
constexpr DWORD SS_ICON = 0x3;
constexpr DWORD SS_TYPEMASK = 0x1F;
// A static that shows data (a name, a date) as it stands: no "&" in it
// marks a mnemonic.
constexpr DWORD SS_NOPREFIX = 0x80;
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_CHECKBOX = 0x2;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_RADIOBUTTON = 0x4;
constexpr DWORD BS_3STATE = 0x5;
constexpr DWORD BS_AUTO3STATE = 0x6;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;

// Edit styles.
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_READONLY = 0x0800;

// Combo box types (the low two bits of a "ComboBox" control's style). A
// combo of none of them (0) shows its list only, as CBS_DROPDOWNLIST does
// without the face a click opens.
constexpr DWORD CBS_TYPEMASK = 0x3;
constexpr DWORD CBS_SIMPLE = 0x1;
constexpr DWORD CBS_DROPDOWN = 0x2;
constexpr DWORD CBS_DROPDOWNLIST = 0x3;
// A combo whose owner draws its lines. The lines of this system's owner
// drawn combos are colours: each line's item data is the colour 0xRRGGBB
// that is drawn beside its text.
constexpr DWORD CBS_OWNERDRAWFIXED = 0x10;

// WM_NOTIFY code of a double click on a list view or tree.
constexpr UINT NM_DBLCLK = static_cast<UINT>(-3);

// WM_NOTIFY codes of a tab control: before the selection changes (a
// non-zero result refuses the change) and after it changed.
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCN_SELCHANGING = static_cast<UINT>(-552);
