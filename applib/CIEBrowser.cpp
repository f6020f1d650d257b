#include "applib/CIEBrowser.h"

#include <memory>

#include "applib/ARegEdit.h"
#include "applib/browser_places.h"

int CIEBrowser::Initialize() {
  FindVersion();
  if (!FindInstallPath()) {
    last_error_ += "Failed to get IE Install Path; ";
    return 0;
  }
  FindCachePaths();
  if (cache_path_.IsEmpty()) last_error_ += "Failed to get IE Cache Path\\s; ";
  FindProxyInfo();
  return 1;
}

void CIEBrowser::FindVersion() {
  ARegEdit key("Software\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 1);
  const CString v = key["Version"];
  version_ = !v.IsEmpty() && v[0] == '4' ? 4.0f : 3.0f;
}

bool CIEBrowser::FindInstallPath() {
  ARegEdit key("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
               HKEY_LOCAL_MACHINE, 1);
  install_path_ = key["Path"];
  if (install_path_.IsEmpty())
    install_path_ = applib::FindProgramFolder({"chromium", "chromium-browser", "google-chrome"});
  return !install_path_.IsEmpty();
}

void CIEBrowser::FindCachePaths() {
  if (version_ >= 4.0f) {
    // The store holds the profile of one user, the one logged on: the
    // per-user cache of version 4 is read from it alone.
    ARegEdit key("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Content",
                 HKEY_CURRENT_USER, 0);
    AddCachePath(key["CachePath"]);
  }
  {
    ARegEdit key("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths",
                 HKEY_LOCAL_MACHINE, 1);
    AddCachePath(key["Directory"]);
  }
  {
    ARegEdit key("Software\\Microsoft\\Internet Explorer\\Main", HKEY_LOCAL_MACHINE, 1);
    AddCachePath(key["Cache_Directory"]);
  }
  for (const std::string& folder : applib::ChromiumCacheFolders()) AddCachePath(folder);
}

void CIEBrowser::FindProxyInfo() {
  ARegEdit key("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", HKEY_CURRENT_USER,
               1);
  if (!key["ProxyEnable"].IsDefined() && !key["ProxyServer"].IsDefined()) {
    ProxyFromEnvironment();
    return;
  }
  std::unique_ptr<BYTE[]> enable(static_cast<BYTE*>(key["ProxyEnable"]));
  use_proxy_ = enable != nullptr && enable[0] != 0 ? 1 : 0;
  CString server = key["ProxyServer"];
  server.MakeLower();
  if (server.IsEmpty()) {
    use_proxy_ = 0;
  } else if (server.Find('=') < 0) {
    proxy_ = server;
  } else if (int at = server.Find("http="); at >= 0) {
    CString rest = server.Mid(at + 5);
    int semi = rest.Find(';');
    proxy_ = semi >= 0 ? rest.Left(semi) : rest;
  } else {
    use_proxy_ = 0;
  }
  no_proxy_list_ = key["ProxyOverride"];
}
