// The request-file type ".trovix" of the launcher: its keys in the store,
// the browser's trusted-application and viewer values, and the desktop's
// file type and opening entry (platform/shell/desktop_entries.h).
#pragma once

#include <string>

inline constexpr char kRequestMimeType[] = "application/x-trovix";

// Writes the keys for the launcher `launcher_path` (<AppPath>/TIV_RUN).
// A second call leaves the store as the first left it.
void RegisterRequestFileType(const std::string& launcher_path);
