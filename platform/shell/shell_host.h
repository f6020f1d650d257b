// The file browser's Find menu, as far as the product's extension needs it:
// the store's Find extensions and the driving of one of them as the browser
// does, for a selection of files.
//
// An entry: HKEY_LOCAL_MACHINE "...\Explorer\FindExtensions\Static\<name>"
// with the class id as default value and the menu text as default value of
// its subkey "0"; the library is the default value of HKEY_CLASSES_ROOT
// "CLSID\{id}\InprocServer32". A library is loaded only from the install
// folder that the caller names, and unloaded when DllCanUnloadNow says S_OK.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/export.h"

namespace lumora {

inline constexpr char kFindExtensionsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static";

struct FindEntry {
  std::string name;
  std::string menu_text;
  GUID clsid{};
  std::string library;
};

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" (braces optional); nullopt when
// malformed.
PLATFORM_EXPORT std::optional<GUID> ParseGuid(const std::string& text);

// The Find menu's entries, in name order; entries with a malformed class id
// or no library are left out.
PLATFORM_EXPORT std::vector<FindEntry> FindMenuEntries();

// Chooses the entry of `menu_text` with `selection`: creates the extension,
// initialises it with the selection, asks for its menu and invokes its
// command. The command's HRESULT; E_FAIL when the entry is missing, its
// library lies outside `install_folder` or does not load, or a step before
// the command fails.
PLATFORM_EXPORT HRESULT ChooseFindEntry(const std::string& install_folder,
                                        const std::string& menu_text,
                                        const std::vector<std::string>& selection);

}  // namespace lumora
