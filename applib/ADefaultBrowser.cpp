#include "applib/ADefaultBrowser.h"

#include <cstdlib>
#include <filesystem>

#include "applib/ARegEdit.h"

ADefaultBrowser::BROWSER_TYPE ADefaultBrowser::KindOf(const char* name) {
  CString n(name);
  n.MakeLower();
  for (const char* ie : {"iexplore", "chromium", "chromium-browser", "google-chrome"})
    if (n == ie) return InternetExplorer;
  for (const char* ns : {"nsshell", "netscape", "firefox"})
    if (n == ns) return Navigator;
  return Other;
}

ADefaultBrowser::BROWSER_TYPE ADefaultBrowser::GetDefaultBrowser() {
  ARegEdit key("Software\\Classes\\http\\shell\\open\\ddeexec\\Application", HKEY_LOCAL_MACHINE, 1);
  const CString app = key[""];
  if (!app.IsEmpty()) return KindOf(app);
  const char* browser = getenv("BROWSER");
  if (browser == nullptr || *browser == '\0') return Other;
  return KindOf(std::filesystem::path(browser).filename().c_str());
}
