// What a test sends the fake browser program (fake_browser.cpp) by
// WM_COPYDATA: dwData a command below, the data its decimal arguments.
#pragma once

#include "platform/win_types.h"

namespace tivhook::testing::fake_browser {

enum Command : DWORD {
  kMove = 1,  // x y
  kSize = 2,  // width height
  kMinimize = 3,
  kMaximize = 4,
  kRestore = 5,
  kShow = 6,
  kHide = 7,
  kFocus = 8,
  kAddress = 9,  // the text
  kClose = 10,
  kLoaded = 11,      // 1 when the hook library is mapped
  kCache = 12,       // the URL, a line end, then an HTML page: put in the URL cache
  kSelect = 13,      // delay in ms (-1: never copy), a blank, the selected text
  kRequests = 14,    // the copy requests so far, as the bits below
  kHtmlView = 15,    // adds the "HTML_Internet Explorer" window (id 32626)
  kCacheTyped = 16,  // as kCache, with the Content-Type text on a line after the URL
};

// The copy requests the program heard, as kRequests answers them.
enum Request : LRESULT {
  kNavigatorCopy = 1,     // WM_COMMAND 123170 to the frame
  kExplorer3Prepare = 2,  // message 49247 to the frame
  kExplorer3Copy = 4,     // WM_COMMAND 13 to the HTML window
  kExplorer4Copy = 8,     // WM_COMMAND 41026 to the frame
};

}  // namespace tivhook::testing::fake_browser
