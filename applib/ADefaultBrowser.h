// ADefaultBrowser: which kind of browser is the system's default: the
// settings store's http handler when it names one, else $BROWSER. Today's
// browsers map to the old kinds: Firefox is the Navigator kind, Chromium and
// Chrome the Internet Explorer kind.
#pragma once

#include "applib/export.h"

class TIVLIB_EXPORT ADefaultBrowser {
 public:
  enum BROWSER_TYPE { Other = 0, Navigator = 1, InternetExplorer = 2 };
  static BROWSER_TYPE GetDefaultBrowser();
  // The kind a program name stands for (compared whole, lower-cased).
  static BROWSER_TYPE KindOf(const char* name);
};
