// Finding a running process of this user by its executable's name, as the
// indexer does to end stray converters. The platform keeps no process
// handles, so the handle returned here is the library's own: it names the
// process by id, and only TerminateProcHandle and CloseProcHandle take it.
#pragma once

#include <cstdint>

#include "common/export.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

// Prepare and release the lookup; nothing to do here, kept for callers.
TIV_CMN_EXPORT void GetProcHandleFromNameInit();
TIV_CMN_EXPORT void GetProcHandleFromNameDeinit();

// A handle of this user's first process (in id order) whose executable's
// name equals `name` without regard to case, or null. The caller closes it.
TIV_CMN_EXPORT HANDLE GetProcHandleFromName(const CString& name);
// The process id a handle names.
TIV_CMN_EXPORT uint32_t GetProcHandleId(HANDLE process);
// Ends the process (only this user's); TRUE when the signal went out.
TIV_CMN_EXPORT BOOL TerminateProcHandle(HANDLE process);
TIV_CMN_EXPORT void CloseProcHandle(HANDLE process);
