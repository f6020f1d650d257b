// The library's live factories and extension objects: each object counts
// itself in while it lives, and DllCanUnloadNow (Shellmate.h) lets the
// library go only when both counts are 0.
#pragma once

#include <atomic>

inline std::atomic<long> g_live_factories{0};
inline std::atomic<long> g_live_extensions{0};
