// CNetscapeBrowser: the Navigator kind of browser, today Firefox. Version,
// install folder, users and proxy come from the settings store where they
// are there; version 4 reads each user profile's prefs.js. Without settings,
// an installed Firefox counts as version 4 with the profiles of
// applib/browser_places.h, and the proxy comes from the environment.
#pragma once

#include "applib/CBrowser.h"
#include "applib/export.h"

class TIVLIB_EXPORT CNetscapeBrowser : public CBrowser {
 public:
  enum STARTUP_MODE { Online = 0, Offline = 1, Ask = 2 };

  CNetscapeBrowser() = default;
  int Initialize() override;

  const char* GetCurrentUserCachePath() const { return current_user_cache_path_; }
  STARTUP_MODE StartupMode() const { return startup_mode_; }

  // Reads one profile's prefs.js; 0 when it cannot be opened (the reason
  // replaces the last error). `fallback_cache` is the profile's cache when
  // the file names none.
  int ProcessPrefsFile(const CString& folder, bool current_user, const CString& fallback_cache);
  // The value of a user_pref line: after the first quote-comma pair, a
  // quoted text or up to ")"; a backslash drops the character after it.
  static CString ExtractValue(const CString& line);

 private:
  void FindInstallPath();
  bool FindNSVersion();
  void FindCacheAndProxyInfo();

  CString current_user_cache_path_;
  CString current_version_;
  STARTUP_MODE startup_mode_ = Online;
};
