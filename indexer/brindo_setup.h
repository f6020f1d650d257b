// `TIV_BRINDO --setup FOLDER...`: the settings a first run needs, written
// through the settings store: the product root's "AppPath" (this program's
// folder), "BasePath" (with its sub-folders) and "Language"; the indexer's
// "IndexDirectory" (kept when set) and speeds; the file agent under
// Agents\File with its library, type, enable and safe-mode flags, one root
// per folder given, "IndexAll" on (every file that is not hidden) and the
// extensions whose text the converter extracts; and the converter plug-ins
// of this program's folder copied into the file agent's Custom folder
// (<BasePath>/lmbin/Custom), which their host loads and which enables their
// extensions itself.
// Running it again keeps the index directory and the agent's type, so the
// index is reused.
#pragma once

#include <string>
#include <vector>

namespace brindo {

// The extensions registered under IndexedExtensions.
extern const std::vector<std::string> kSetupExtensions;

// 0 on success; 1 with *error set when a folder is not a readable folder or
// a setting cannot be written.
int Setup(const std::vector<std::string>& folders, const std::string& app_path, std::string* error);

}  // namespace brindo
