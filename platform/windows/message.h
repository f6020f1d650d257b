// Per-thread message queues, as the system's Win32-shaped code expects them.
//
// Every thread that touches a queue gets one. A posted message waits in the
// queue of the thread that owns its window; a message sent from another
// thread is run by the owning thread inside GetMessage, PeekMessage,
// WaitMessage or its own SendMessage, while the sender waits (and itself
// runs messages sent to it meanwhile, so two threads sending to each other
// do not deadlock). GetMessage returns, in this order: sent messages (run,
// not returned), posted messages, WM_QUIT from PostQuitMessage, due timers.
//
// Waits and timers read the process's clock (platform/kernel/clock.h).
//
// Thread ids are the kernel's thread ids (gettid), unique among the
// system's live threads.
//
// Across processes (windows published with lumora::PublishWindow, threads
// with lumora::PublishThread): PostMessage, SendMessage, SendNotifyMessage,
// PostThreadMessage and the broadcast cross over, a WM_COPYDATA with its
// data, any other message with its two parameters only. A cross-process
// send waits at most the cross-process bound (lumora::SetCrossProcessTimeout).
#pragma once

#include <functional>

#include "platform/export.h"
#include "platform/win_types.h"
#include "platform/windows/window_messages.h"
#include "platform/windows/window_types.h"

// Returns 0 after taking WM_QUIT, else non-zero. `hwnd` filters by window
// (and its children); 0 takes every message, kThreadMessagesOnly only
// thread messages; min/max filter by number unless both are 0. WM_QUIT
// passes every filter.
PLATFORM_EXPORT BOOL GetMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max);
PLATFORM_EXPORT BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filter_min, UINT filter_max,
                                 UINT remove);
// Blocks until the queue holds something to take, running sent messages.
PLATFORM_EXPORT BOOL WaitMessage();
PLATFORM_EXPORT BOOL TranslateMessage(const MSG* msg);
// Calls the window's procedure, or a WM_TIMER's timer procedure.
PLATFORM_EXPORT LRESULT DispatchMessage(const MSG* msg);

// FALSE when the window is gone or its thread has ended. HWND_BROADCAST
// posts to every top-level window of the desktop, of every installation;
// 0 posts a thread message to the caller.
PLATFORM_EXPORT BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
PLATFORM_EXPORT BOOL PostThreadMessage(DWORD thread_id, UINT message, WPARAM wparam, LPARAM lparam);
PLATFORM_EXPORT void PostQuitMessage(INT exit_code);
// The handler's result; 0 when the window is gone. HWND_BROADCAST sends to
// every top-level window, each waited for at most the cross-process bound.
PLATFORM_EXPORT LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Non-zero when the handler ran within `timeout_ms`; *result (may be null)
// then holds its result. HWND_BROADCAST gives each window `timeout_ms`, at
// most the cross-process bound.
PLATFORM_EXPORT LRESULT SendMessageTimeout(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                           UINT flags, UINT timeout_ms, DWORD* result);
// Runs at once on the owning thread, else queues the send without waiting.
PLATFORM_EXPORT BOOL SendNotifyMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Inside the handling of a message sent from another thread: releases the
// sender with `result` at once. FALSE otherwise.
PLATFORM_EXPORT BOOL ReplyMessage(LRESULT result);
PLATFORM_EXPORT BOOL InSendMessage();

// WM_CLOSE destroys the window; WM_SETTEXT, WM_GETTEXT, WM_GETTEXTLENGTH
// keep the window's text; everything else gives 0.
PLATFORM_EXPORT LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// A timer of `hwnd` (its owning thread's) or, with hwnd 0, of the calling
// thread with a new id. Elapse is at least 10 ms. Setting an existing timer
// restarts it. Due timers give WM_TIMER in due order, at most one pending
// per timer; with `proc` DispatchMessage calls proc instead of the window.
PLATFORM_EXPORT UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, TIMERPROC proc);
PLATFORM_EXPORT BOOL KillTimer(HWND hwnd, UINT id);

// The same name (compared without regard to case) gives the same number in
// [0xC000, 0xFFFF] in every process of this user; 0 for an empty name or
// when the numbers run out.
PLATFORM_EXPORT UINT RegisterWindowMessage(const char* name);

namespace lumora {

PLATFORM_EXPORT DWORD CurrentThreadId();
// True on the process's first thread, the one that runs main and loads the
// libraries the program links.
PLATFORM_EXPORT bool OnMainThread();

// WAIT_OBJECT_0 when the calling thread's queue holds input (posted
// messages, a quit, a due timer) within `timeout_ms`, else WAIT_TIMEOUT.
// Runs sent messages meanwhile. Takes nothing from the queue.
PLATFORM_EXPORT DWORD WaitForQueueInput(DWORD timeout_ms);

// Waits `timeout_ms`, running the messages that other threads and processes
// send to the calling thread meanwhile, as a thread must while it waits for
// a peer that may send to it before it can end. Posted messages, a quit and
// timers stay in the queue for the thread's loop.
PLATFORM_EXPORT void RunSentMessages(DWORD timeout_ms);

// A timer with a callable in place of a TIMERPROC.
PLATFORM_EXPORT UINT SetTimerCallback(HWND hwnd, UINT id, UINT elapse_ms,
                                      std::function<void(HWND, UINT id)> callback);

}  // namespace lumora
