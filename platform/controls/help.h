// The help seam. No help viewer exists here, nor help content: every
// request is handed, as (file, command, topic), to the process's help
// recorder, which tests set. While a person watches (platform/windows/person.h), a
// request also shows a small window, "Help", naming the file and the topic
// asked for, so that the person sees that it arrived; it closes with its
// OK button. A thread keeps at most one such window and reuses it.
// For the pop-up commands the topic is the one that the caller's table of
// (control id, topic) pairs, ended by a pair of zeros, gives the window's
// control id (0 when the table has none). HELP_KEY carries a keyword of
// the file's index instead of a table.
#pragma once

#include <functional>
#include <string>

#include "platform/export.h"
#include "platform/win_types.h"

constexpr UINT HELP_CONTEXT = 0x0001;
constexpr UINT HELP_CONTEXTMENU = 0x000A;
constexpr UINT HELP_FINDER = 0x000B;
constexpr UINT HELP_WM_HELP = 0x000C;
constexpr UINT HELP_KEY = 0x0101;

// `window` is the control the request is about (the pop-up commands) or the
// caller's window. `help_ids` is read only by the pop-up commands and may
// be null. Returns FALSE without a file.
PLATFORM_EXPORT BOOL WinHelp(HWND window, const char* file, UINT command, const DWORD* help_ids);
// HELP_KEY: opens the file at `keyword`. FALSE without a file.
PLATFORM_EXPORT BOOL WinHelp(HWND window, const char* file, UINT command,
                             const std::string& keyword);
// HELP_CONTEXT: the topic is `topic`.
PLATFORM_EXPORT BOOL WinHelpTopic(HWND window, const char* file, UINT command, DWORD topic);

namespace lumora {

struct HelpRequest {
  std::string file;
  UINT command = 0;
  DWORD topic = 0;
  std::string keyword;  // HELP_KEY's
  HWND window = 0;
};

// Empty: requests are dropped.
using HelpRecorder = std::function<void(const HelpRequest&)>;
PLATFORM_EXPORT void SetHelpRecorder(HelpRecorder recorder);

// The calling thread's help window, or 0.
PLATFORM_EXPORT HWND ThreadHelpWindow();

}  // namespace lumora
