// The file agent's registry places and the value enumerations the flat
// helpers of the common library do not offer (names with their DWORD data).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/reg_helpers.h"

namespace file_agent {

// ROOT\Agents\File and its subkeys.
inline const std::string kFileAgentKey = std::string(kAgentsKey) + "\\File";
inline const std::string kIndexedExtensionsKey = kFileAgentKey + "\\IndexedExtensions";
inline const std::string kBrindoKey = std::string(kProductRoot) + "\\Brindo";
inline const std::string kEudoraAgentKey = std::string(kAgentsKey) + "\\MHEudora";

struct NamedValue {
  std::string name;
  uint32_t type;
  std::vector<unsigned char> data;
  // The data as a DWORD when it holds 4 bytes, else 0.
  uint32_t Dword() const;
};

// Every value of `key` (HKEY_LOCAL_MACHINE) in registry order; the key is
// made when missing. Empty when it cannot be opened.
std::vector<NamedValue> ListValues(const std::string& key);

// A string value under HKEY_LOCAL_MACHINE, "" when missing.
std::string ReadString(const std::string& key, const char* value);
// A DWORD value, `missing` when it cannot be read.
uint32_t ReadDword(const std::string& key, const char* value, uint32_t missing);

// ASCII upper case, as the registry and the extension lists compare.
std::string Upper(std::string text);

}  // namespace file_agent
