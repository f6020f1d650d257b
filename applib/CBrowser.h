// CBrowser: one web browser's settings, so that the product can find its
// page caches, use its HTTP proxy and know how it starts. CIEBrowser and
// CNetscapeBrowser fill them; the two kinds stand for today's Chromium and
// Firefox where the settings store holds nothing for them
// (applib/browser_places.h).
#pragma once

#include "applib/export.h"
#include "platform/mfc/CString.h"

class TIVLIB_EXPORT CBrowser {
 public:
  // Settings given by the caller (the dispatcher's own proxy settings).
  CBrowser(int use_proxy, const CString& proxy, const CString& no_proxy_list);
  CBrowser(const CBrowser&) = default;
  CBrowser& operator=(const CBrowser&) = default;
  virtual ~CBrowser();

  // 1 on success; 0 with the reason in GetLastError. The base reads nothing.
  virtual int Initialize() { return 1; }

  const char* GetInstallPath() const { return install_path_; }
  // Folders separated by ";".
  const char* GetCachePath() const { return cache_path_; }
  // Hosts that bypass the proxy, each followed by ";".
  const char* GetNoProxyList() const { return no_proxy_list_; }
  const char* GetLastError() const { return last_error_; }
  int GetUseProxy() const { return use_proxy_; }
  float GetVersion() const { return version_; }
  // The proxy when it is in use and not empty, else "".
  CString GetProxyURL() const { return use_proxy_ != 0 ? proxy_ : CString(); }

 protected:
  CBrowser() = default;

  // Appends a folder unless cachePath holds it already; one trailing
  // separator is dropped, texts shorter than 2 are ignored.
  void AddCachePath(const CString& folder);
  // Appends a folder after ";" (no duplicate test).
  void AppendCachePath(const CString& folder);
  // "a, 10.1.2.3, .intra" -> "<local>;10.1.2.3;*.intra;" (localhost becomes
  // <local>), appended to the no-proxy list.
  void WildcardNoProxyList(const CString& list);
  // Where the settings store has no proxy: http_proxy and no_proxy.
  void ProxyFromEnvironment();

  CString install_path_;
  CString cache_path_;
  CString proxy_;
  CString no_proxy_list_;
  CString last_error_;
  int use_proxy_ = 0;
  float version_ = 0;
};
