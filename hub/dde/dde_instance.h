// The process's one DDE instance: set and cleared by CDDEService, read by
// the objects and conversations that work in it; 0 while there is none.
// DDE thread only.
#pragma once

#include "platform/windows/dde.h"

inline DWORD g_dde_instance = 0;
