// CIEBrowser: the Internet Explorer kind of browser, today Chromium. Its
// settings come from the settings store where they are there (version,
// install folder, cache folders, proxy of the Internet Settings key) and
// otherwise from Chromium's places and the proxy environment.
#pragma once

#include "applib/CBrowser.h"
#include "applib/export.h"

class TIVLIB_EXPORT CIEBrowser : public CBrowser {
 public:
  CIEBrowser() = default;
  // 0 only when no install folder is found.
  int Initialize() override;

 private:
  void FindVersion();
  bool FindInstallPath();
  void FindCachePaths();
  void FindProxyInfo();
};
