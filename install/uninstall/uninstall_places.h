// The settings and places the uninstaller and its helper library share:
// the product root's values, the shortcut folders and the data folders.
//
// Shortcuts are ".desktop" files; one counts as the product's only when
// its Exec program lies inside the program folder (AppPath).
#pragma once

#include <string>

#include "startup/startup/install_env.h"

inline constexpr char kProductKeyBrindo[] = "\\Brindo";

// A string value of the product root, "" when missing.
std::string ProductString(const char* key_suffix, const char* value);

// The folder of programs' menu entries ($XDG_DATA_HOME/applications), of
// log-on starts ($XDG_CONFIG_HOME/autostart) and the desktop
// ($XDG_DESKTOP_DIR, else ~/Desktop).
std::string MenuFolder();
std::string AutostartFolder();
std::string DesktopFolder();

// True when `file` is a regular ".desktop" file (no link) whose Exec
// program is inside `app_path`.
bool ProductShortcut(const std::string& file, const std::string& app_path);

// True when `path` lies strictly inside `folder` (compared by their
// components; no "." or ".." in `path`).
bool PathInside(const std::string& path, const std::string& folder);
