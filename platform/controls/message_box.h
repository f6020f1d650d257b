// Message boxes: MessageBox returns at once with the answer a test scripted
// or, without one, the box's default button (the first, or the one
// MB_DEFBUTTONn names). While a person watches (platform/windows/person.h) a box
// without a scripted answer is a modal dialog (class "#32770", the caption
// as its title, its icon and text in statics, a button per answer whose id
// is the answer, the default one a default push button) that waits for the person; it takes the
// default answer when watching ends. Every box is also handed to the
// process's message-box sink, so that a background program's boxes end up
// in a log; the default sink writes one line to stderr.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

// Buttons (low four bits of the type).
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
// Icons, default button, modality and placement: kept for the log only.
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = 0x10;
constexpr UINT MB_ICONSTOP = 0x10;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = 0x30;
constexpr UINT MB_ICONINFORMATION = 0x40;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_DEFBUTTON1 = 0x000;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_SETFOREGROUND = 0x10000;
constexpr UINT MB_TOPMOST = 0x40000;

// The control id of a waiting box's text, as on Windows.
constexpr UINT kMessageBoxTextId = 0xFFFF;
// A waiting box with an icon shows it in a static of this id, of style
// SS_ICON, whose text names it: "error", "question", "warning" or
// "information".
constexpr UINT kMessageBoxIconId = 0x14;

PLATFORM_EXPORT INT MessageBox(HWND owner, const char* text, const char* caption, UINT type);

namespace lumora {

struct MessageBoxRecord {
  HWND owner = 0;
  std::string text;
  std::string caption;
  UINT type = 0;
  INT answer = 0;  // the answer MessageBox returned
};

// Receives every box after it is answered. Empty: back to stderr.
using MessageBoxSink = std::function<void(const MessageBoxRecord&)>;
PLATFORM_EXPORT void SetMessageBoxSink(MessageBoxSink sink);

// Answers a box (record.answer holds the default); nullopt leaves it to the
// default. An answer that is not one of the box's buttons is not taken.
using MessageBoxAnswerer = std::function<std::optional<INT>(const MessageBoxRecord&)>;
PLATFORM_EXPORT void SetMessageBoxAnswerer(MessageBoxAnswerer answerer);

// The default button's answer for a box of `type`.
PLATFORM_EXPORT INT DefaultMessageBoxAnswer(UINT type);

}  // namespace lumora
