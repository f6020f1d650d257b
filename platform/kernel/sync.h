// Kernel objects in the Win32 shape: mutexes, auto- and manual-reset events
// and semaphores, named (shared by this user's processes) or unnamed
// (private to the process), with waits on one object or several.
//
// Named objects live in the per-user runtime folder (platform/kernel/kernel_object.h);
// a name is in one namespace for every kind, so opening a name that another
// kind holds fails with ERROR_INVALID_HANDLE. Names are the installation's,
// "Global\" ones the desktop's (kernel_object.h). Create* set the last error to
// ERROR_ALREADY_EXISTS when the named object was there already (and then
// ignore the initial state), else to 0.
//
// A mutex belongs to the thread that took it and may be taken again by that
// thread (recursively). When its holder dies, the next wait takes it and
// returns WAIT_ABANDONED (+ index). Waits on one event or semaphore sleep on
// a futex; a wait on several objects polls them with a back-off of at most
// kMaxPollIntervalUs, and a wait-all takes the objects one by one and gives
// back what it took when one is not free, so it never holds some of them
// while it waits.
#pragma once

#include <cstdint>

#include "platform/export.h"
#include "platform/kernel/last_error.h"
#include "platform/win_types.h"

constexpr DWORD SYNCHRONIZE = 0x00100000;
constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
constexpr DWORD EVENT_MODIFY_STATE = 0x0002;
constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;
constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002;
constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr LONG ERROR_NOT_OWNER = 288;
constexpr LONG ERROR_TOO_MANY_POSTS = 298;

namespace lumora {
constexpr uint32_t kMaxPollIntervalUs = 2000;
}  // namespace lumora

// `security` is accepted and ignored: named objects are private to the user.
PLATFORM_EXPORT HANDLE CreateMutex(void* security, BOOL initial_owner, const char* name);
PLATFORM_EXPORT HANDLE OpenMutex(DWORD access, BOOL inherit, const char* name);
// FALSE with ERROR_NOT_OWNER when the calling thread does not hold it.
PLATFORM_EXPORT BOOL ReleaseMutex(HANDLE mutex);

PLATFORM_EXPORT HANDLE CreateEvent(void* security, BOOL manual_reset, BOOL initial_state,
                                   const char* name);
PLATFORM_EXPORT HANDLE OpenEvent(DWORD access, BOOL inherit, const char* name);
PLATFORM_EXPORT BOOL SetEvent(HANDLE event);
PLATFORM_EXPORT BOOL ResetEvent(HANDLE event);

PLATFORM_EXPORT HANDLE CreateSemaphore(void* security, LONG initial_count, LONG maximum_count,
                                       const char* name);
PLATFORM_EXPORT HANDLE OpenSemaphore(DWORD access, BOOL inherit, const char* name);
// FALSE with ERROR_TOO_MANY_POSTS when the count would pass the maximum.
PLATFORM_EXPORT BOOL ReleaseSemaphore(HANDLE semaphore, LONG release_count, LONG* previous_count);

// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose holder died), WAIT_TIMEOUT or
// WAIT_FAILED with the last error set. `timeout_ms` may be INFINITE.
PLATFORM_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD timeout_ms);
// Wait-any returns WAIT_OBJECT_0 + i (or WAIT_ABANDONED + i) for the lowest
// index i that is free; wait-all takes all of them at once.
PLATFORM_EXPORT DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL wait_all,
                                             DWORD timeout_ms);

// Closes a handle of any kernel object of the layer (mutex, event,
// semaphore, file mapping). A named object goes when its last handle and
// view in every process are gone.
PLATFORM_EXPORT BOOL CloseHandle(HANDLE handle);
