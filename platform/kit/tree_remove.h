// Removal inside a folder that is held open: every step is relative to an
// open folder (openat, unlinkat), so that no link is ever followed and a
// folder renamed or replaced by a link half-way cannot send a removal
// elsewhere. A link met anywhere is removed as itself (or left, where the
// caller asks for regular files only); its target is never touched.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

// Opens the folder `path`; its last component must not be a link. Invalid
// when it is missing, no folder or a link.
PLATFORM_EXPORT UniqueFd OpenFolderNoFollow(const std::string& path);

// Opens the folder `rel` ("a/b", plain components) below the open folder
// `dir_fd`, one component at a time without following a link; with
// `create`, missing components are made (mode 0755). An empty `rel` opens
// `dir_fd` itself again.
PLATFORM_EXPORT UniqueFd OpenSubfolder(int dir_fd, std::string_view rel, bool create = false);

// Removes the entry `name` of the open folder and, when it is a folder,
// everything below it first. True when it is gone (or was never there).
PLATFORM_EXPORT bool RemoveTreeAt(int dir_fd, const std::string& name);

// Removes the folder tree `path` (its last component not followed; a link
// there is removed as itself). True when it is gone.
PLATFORM_EXPORT bool RemoveTree(const std::string& path);

// Removes the files `paths` ("a/b/c", relative) below the folder `root`:
// each only when it is a regular file (a link stays); then every folder of
// theirs that the removals left empty, up to but not including `root`.
// The number of files removed.
PLATFORM_EXPORT size_t RemoveListedFiles(const std::string& root,
                                         const std::vector<std::string>& paths);

// In the folder `folder` only (not below it): removes the regular files
// that the owner may write whose names match one of `patterns` (shell
// wildcards, case ignored, as the system's file patterns are). Links,
// read-only files, folders and other entries stay. A missing folder removes
// nothing. The number of files removed.
PLATFORM_EXPORT size_t RemoveMatchingFiles(const std::string& folder,
                                           const std::vector<std::string>& patterns);

// Removes the folder `path` when it is empty; true when it is gone.
PLATFORM_EXPORT bool RemoveFolderIfEmpty(const std::string& path);

}  // namespace lumora
