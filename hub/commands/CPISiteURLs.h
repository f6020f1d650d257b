// CPISiteURLs: searches for more pages of the current page's server
// ("url:" with the server). A page without a server (a file) has none.
#pragma once

#include "hub/commands/CPCPlugIn.h"

class CPISiteURLs : public CPCPlugIn {
 public:
  bool Go(HWND window) override;
};
