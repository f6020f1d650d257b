// What the bar commands ask of the bar dialog: show a query they built in
// the bar's search fields, and show the address of a page a browser
// delivered. The bar dialog implements it; tests record the calls.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class CommandBar {
 public:
  virtual ~CommandBar() = default;

  // `text` unencoded, as the user would type it.
  virtual void ShowQuery(const CString& text) = 0;
  // `kind` is the page's content kind.
  virtual void ShowPageURL(const CString& url, LONG kind) = 0;
};
