// Folders the product made outside its root (the desktop's per-user
// folders for its entries, a mail store's special folders), noted in the
// settings store as they are made, so that removing the product removes
// them again, only them and only once they are empty. A mail folder (cur,
// new and tmp) that holds mail is left whole.
//
// Record: values of the key HKEY_LOCAL_MACHINE "<product root>\Made
// Folders", one a folder: the name is the folder's absolute path, the data
// the DWORD 1. The key goes with the product root.
#pragma once

#include <string>
#include <vector>

#include "platform/export.h"

namespace lumora {

inline constexpr char kMadeFoldersKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Made Folders";

// MakeDirs, noting every folder of `path` that it had to make.
PLATFORM_EXPORT bool MakeNotedDirs(const std::string& path);
// Notes the absolute folder `path` as made by the product.
PLATFORM_EXPORT void NoteMadeFolder(const std::string& path);
PLATFORM_EXPORT bool MadeFolder(const std::string& path);

// The noted folders, in no particular order.
PLATFORM_EXPORT std::vector<std::string> MadeFolders();

// Removes each noted folder that is empty, the deepest first (so that a
// folder emptied by the removal of one below it goes too), and forgets it
// once it is gone; a folder that holds anything stays noted, and so do the
// cur, new and tmp of a mail folder while one of them holds anything.
PLATFORM_EXPORT void RemoveMadeFolders();

}  // namespace lumora
