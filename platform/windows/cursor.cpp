// The process's current cursor; see cursor.h.
#include "platform/windows/cursor.h"

#include <atomic>

namespace {

std::atomic<HCURSOR> g_cursor{IDC_ARROW};

}  // namespace

HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

HCURSOR GetCursor() { return g_cursor.load(); }
