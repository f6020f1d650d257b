// Browser caches through CIEBrowser and CNetscapeBrowser: each gives a
// ";"-separated list; the joined text is split at ";" and every non-empty
// piece is one folder.
#include "agents/file/browser_caches.h"

#include <cstdlib>

#include "applib/CIEBrowser.h"
#include "applib/CNetscapeBrowser.h"

namespace file_agent {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home != nullptr ? std::string(home) : std::string();
}

std::vector<std::string> BrowserCacheFolders() {
  std::string joined;
  CIEBrowser ie;
  if (ie.Initialize()) joined = ie.GetCachePath();
  CNetscapeBrowser netscape;
  if (netscape.Initialize()) joined += std::string(";") + netscape.GetCachePath();
  std::vector<std::string> folders;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = joined.find(';', start);
    const std::string piece = joined.substr(start, semicolon - start);
    if (!piece.empty()) folders.push_back(piece);
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  return folders;
}

}  // namespace file_agent
