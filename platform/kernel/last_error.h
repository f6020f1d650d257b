// The calling thread's last error, as Win32 keeps it: the platform layer's
// Win32-shaped calls that report failure through a null handle or FALSE set
// it, and Create* calls set it to ERROR_ALREADY_EXISTS or 0.
#pragma once

#include "platform/export.h"
#include "platform/win_types.h"

PLATFORM_EXPORT DWORD GetLastError();
PLATFORM_EXPORT void SetLastError(DWORD code);
