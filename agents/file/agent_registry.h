// The file agent's registry places and its reads of single values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/reg_helpers.h"

namespace file_agent {

// ROOT\Agents\File and its subkeys.
inline const std::string kFileAgentKey = std::string(kAgentsKey) + "\\File";
inline const std::string kIndexedExtensionsKey = kFileAgentKey + "\\IndexedExtensions";
inline const std::string kBrindoKey = std::string(kProductRoot) + "\\Brindo";
inline const std::string kEudoraAgentKey = std::string(kAgentsKey) + "\\MHEudora";

using ::ListValues;
using ::NamedValue;

// A string value under HKEY_LOCAL_MACHINE, "" when missing.
std::string ReadString(const std::string& key, const char* value);
// A DWORD value, `missing` when it cannot be read.
uint32_t ReadDword(const std::string& key, const char* value, uint32_t missing);

using ::Upper;

// The value that, unless 0 or missing, lets the walk enter hidden folders
// and index hidden files, and the folder pages show them (the pages write
// 0 or 1).
inline constexpr char kShowHiddenFilesValue[] = "ShowHiddenFiles";
// Whether kShowHiddenFilesValue is other than 0.
bool ShowHiddenFiles();
// A hidden file or folder: its name starts with a dot.
inline bool IsHiddenName(std::string_view name) { return !name.empty() && name[0] == '.'; }

// The product's own root folder (LUMORA_ROOT), which holds the settings
// store; "" when it cannot be made.
std::string ProductRootFolder();

}  // namespace file_agent
