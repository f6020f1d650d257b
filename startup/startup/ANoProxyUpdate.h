// ANoProxyUpdate: makes the browsers bypass their proxy for the local
// server by adding "127.0.0.1" to their no-proxy lists: the store values of
// the user's profile and the "prefs.js" of every Navigator user that the
// store names.
//
// A list that holds "127.0.0.1" anywhere is left as it is. "prefs.js" is
// replaced durably (temporary file, fsync, rename), never rewritten in
// place; a link, a file without the no-proxy line or one that cannot be
// read is left alone.
#pragma once

#include <optional>
#include <string>

class ANoProxyUpdate {
 public:
  // Updates the store values and the prefs files.
  ANoProxyUpdate();

  // `list` with "127.0.0.1" in front, joined by `separator`; itself when it
  // holds it already.
  static std::string WithLoopback(const std::string& list, char separator);
  // The prefs text with the no-proxy line updated and every line ended by
  // "\n"; nullopt when nothing is to change.
  static std::optional<std::string> UpdatedPrefs(const std::string& text);
  // Updates one prefs file; true when it was rewritten.
  static bool UpdatePrefsFile(const std::string& path);
};
