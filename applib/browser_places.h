// Where today's browsers keep what the settings store held for the browsers
// of old: Chromium (the Internet Explorer kind) and Firefox (the Navigator
// kind). Caches live under the user's cache folder ($XDG_CACHE_HOME, else
// ~/.cache): chromium/<profile>/Cache and mozilla/firefox/<profile>/cache2;
// Firefox profiles under ~/.mozilla/firefox/<profile> with a prefs.js. The
// proxy comes from http_proxy / no_proxy.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace applib {

// The folder of the first of `names` found on PATH, or "".
std::string FindProgramFolder(std::initializer_list<const char*> names);
// Existing chromium/*/Cache folders, in name order.
std::vector<std::string> ChromiumCacheFolders();
// Firefox profile folders that hold a prefs.js, in name order.
std::vector<std::string> FirefoxProfiles();
// The cache folder of a Firefox profile.
std::string FirefoxCacheFolder(const std::string& profile);
// http_proxy (or HTTP_PROXY) as host:port, without scheme or path; false
// when not set. no_proxy as it stands.
bool EnvironmentProxy(std::string* proxy, std::string* no_proxy);

}  // namespace applib
