// DdeHost: what a DDE object needs of the program it serves, given to it
// (through its driver) at construction. The DDE side knows nothing of page
// contents or of the bar; the host turns echoed URLs into them.
#pragma once

#include <string>

#include "platform/win_types.h"

class DdeHost {
 public:
  virtual ~DdeHost() = default;
  // Whether item arguments are written in hex (the program's DDE option).
  virtual bool HexItems() const = 0;
  // A URL that a browser of `browser_kind` echoed, with its MIME type as
  // the browser gave it. Called on the DDE thread.
  virtual void DeliverURLEcho(LONG browser_kind, const std::string& url,
                              const std::string& mime_type) = 0;
};
