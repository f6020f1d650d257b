// The desktop session's per-user entries (XDG conventions), standing in for
// the registry's Run and RunOnce keys and its file types:
//   - autostart entries: desktop entry files in "$XDG_CONFIG_HOME/autostart"
//     (else "$HOME/.config/autostart") that the session runs at log-on;
//   - a file type: a shared-mime-info package in
//     "$XDG_DATA_HOME/mime/packages" (else "$HOME/.local/share/...") naming
//     the type and its file-name pattern, and a desktop entry file in
//     "$XDG_DATA_HOME/applications" for the program that opens it.
// A program is given as an argument vector and written as the entry's Exec
// key, quoted so that the session splits it back unchanged. After a type
// changes, the session's databases are refreshed with update-mime-database
// and update-desktop-database where they are installed.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace lumora {

// The folders; "" when neither variable names an absolute folder.
PLATFORM_EXPORT std::string AutostartFolder();
PLATFORM_EXPORT std::string DataHomeFolder();

// `argv` as the Exec value of a desktop entry file (quoting, "%%", and the
// string escapes of the file), followed by `field_code` (such as "%f") when
// not empty; "" when an argument holds a control byte.
PLATFORM_EXPORT std::string DesktopExecValue(const std::vector<std::string>& argv,
                                             const std::string& field_code = "");

// Writes the autostart entry `file_name` (a plain name) running `argv`,
// durably, the folder made when missing; false on any failure.
PLATFORM_EXPORT bool WriteAutostartEntry(const std::string& file_name, const std::string& name,
                                         const std::vector<std::string>& argv);
// Removes the autostart entry `file_name` when it is this user's regular
// file; true when none remains.
PLATFORM_EXPORT bool RemoveAutostartEntry(const std::string& file_name);

struct DesktopFileType {
  std::string id;         // file names: <id>.xml and <id>.desktop
  std::string mime_type;  // "application/x-..."
  std::string comment;    // the type's description
  std::string pattern;    // file-name pattern, "*.ext"
  std::string app_name;   // the opening program's name in menus
};

// Writes the type's package and the opening program's entry (running
// `argv` with the file's path appended), then refreshes the databases;
// false when a file could not be written.
PLATFORM_EXPORT bool RegisterDesktopFileType(const DesktopFileType& type,
                                             const std::vector<std::string>& argv);
// Removes both files and refreshes the databases; true when neither remains.
PLATFORM_EXPORT bool RemoveDesktopFileType(const std::string& id);

// The product's own entries: the start-up program at every log-on, once
// more after a reboot it asked for (written by the start-up program), and
// the request-file type opened by the launcher.
inline constexpr char kStartupAutostartFile[] = "Lumora Trovix.desktop";
inline constexpr char kRunOnceAutostartFile[] = "lmtrovix-startup-once.desktop";
inline constexpr char kRequestTypeId[] = "lmtrovix-request";
inline constexpr char kRequestTypeMime[] = "application/x-trovix";

// Writes the log-on entry for `app_path`/TIV_STARTUP and the request-file
// type for `app_path`/TIV_RUN; false when one could not be written.
PLATFORM_EXPORT bool WriteProductDesktopEntries(const std::string& app_path);
// Writes the request-file type opened by the launcher `launcher_path`.
PLATFORM_EXPORT bool WriteRequestFileType(const std::string& launcher_path);
// Removes the run-once entry and the request-file type; true when neither
// remains. The log-on entry shares its name with the product's menu
// shortcuts and goes with them, only when it runs a program of the product.
PLATFORM_EXPORT bool RemoveProductDesktopEntries();

}  // namespace lumora
