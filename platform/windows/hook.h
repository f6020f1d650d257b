// Window hooks: procedures that run inside other code's message handling.
// A WH_CALLWNDPROCRET procedure runs after each window procedure returns; a
// WH_GETMESSAGE procedure runs as GetMessage or PeekMessage hands out a
// posted message.
//
// Every hook is global (all threads of all this user's processes that run
// the window layer). Installing one writes a record into the runtime
// folder's "hooks" folder: the path of the library that holds the procedure
// and the procedure's exported name, both found from the procedure's
// address, so it must be an exported function of a shared library in the
// install folder (AppPath); no other library is ever loaded as a hook. The
// installer holds a lock on the record for as long as the hook stands; a
// record whose lock nobody holds (its installer ended) counts as removed.
//
// Each process compares a shared generation word (bumped by every install
// and removal) as it takes its next message or runs a sent one, and then
// loads the libraries of new hooks and lets go of those of removed ones. A
// library is unloaded only once no thread is inside one of its procedures.
// A process also looks again about once a second while it runs hooks, which
// is how it learns of an installer's end.
//
// Procedures get their records as pointer tokens (platform/windows/message_param.h).
// CallNextHookEx passes the call on to the next procedure of the same kind
// on the calling thread; its handle argument is not needed for that and may
// be 0, as it is in every process but the installer's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"

using HHOOK = uint32_t;  // 0: none
using HINSTANCE = void*;
using HOOKPROC = LRESULT (*)(INT code, WPARAM wparam, LPARAM lparam);

constexpr INT WH_GETMESSAGE = 3;
constexpr INT WH_CALLWNDPROCRET = 12;
constexpr INT HC_ACTION = 0;

// The record of a WH_CALLWNDPROCRET call (lParam's token points to it).
struct CWPRETSTRUCT {
  LRESULT lResult;
  LPARAM lParam;
  WPARAM wParam;
  UINT message;
  HWND hwnd;
};

// `thread_id` must be 0 (all threads); `module` is accepted for the
// caller's sake. 0 with the last error set when the kind is unknown, `proc`
// is no exported function of a library, that library lies outside the
// install folder (ERROR_ACCESS_DENIED), or the record cannot be written.
PLATFORM_EXPORT HHOOK SetWindowsHookEx(INT id, HOOKPROC proc, HINSTANCE module, DWORD thread_id);
// Only the installing process removes its hooks.
PLATFORM_EXPORT BOOL UnhookWindowsHookEx(HHOOK hook);
// The next procedure's result, or 0 at the end of the chain.
PLATFORM_EXPORT LRESULT CallNextHookEx(HHOOK hook, INT code, WPARAM wparam, LPARAM lparam);

namespace lumora {

// The paths of the hook libraries this process has loaded, for tests.
PLATFORM_EXPORT std::vector<std::string> LoadedHookLibraries();

}  // namespace lumora
