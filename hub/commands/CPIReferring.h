// CPIReferring: searches for the pages that link to the current page
// ("link:" with its server and path, the query part cut) and shows that
// query in the bar.
#pragma once

#include "hub/commands/CPCPlugIn.h"
#include "hub/commands/CommandBar.h"

class CPIReferring : public CPCPlugIn {
 public:
  bool Go(HWND window) override;

  // The bar that shows the query built; may be null.
  void SetCommandBar(CommandBar* bar) { bar_ = bar; }

 private:
  CommandBar* bar_ = nullptr;
};
