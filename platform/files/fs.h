// The few file-system questions the core class library asks (what a path
// names, whether another holder locks a file, the current folder and the
// path of a loaded module), and the one routine that replaces a file
// durably. Paths are raw bytes.
//
// Durable replacement: the new bytes go to a temporary file beside the
// target, which is synced, closed and renamed over the target, and then the
// folder is synced; a reader sees the old file or the new one, never a
// part, and after a crash the folder holds one of them. A failure at any
// step leaves the target as it was and removes the temporary file.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

enum class PathKind { kMissing, kFile, kDirectory };

// What the path names now (symbolic links followed); kMissing also when its
// attributes cannot be read.
PLATFORM_EXPORT PathKind StatPath(const std::string& path);

// True when the file exists and another open file description holds an
// exclusive or shared flock on it (probed with a non-blocking exclusive lock
// that is released at once).
PLATFORM_EXPORT bool IsFileLocked(const std::string& path);

// The current working folder, "" when it cannot be read.
PLATFORM_EXPORT std::string CurrentDir();

// The file of a module loaded with dlopen (its handle), or of the running
// program for a null handle; "" when unknown.
PLATFORM_EXPORT std::string ModuleFileName(void* module);

// Syncs a folder's entries (creations, renames, removals) to disk.
PLATFORM_EXPORT bool SyncFolder(const std::string& dir);

// The folder part of a path ("." when there is none).
PLATFORM_EXPORT std::string FolderOf(const std::string& path);

// The steps of a durable replacement, made by the file layer that wrote the
// temporary file: the platform's own, or one that a caller routes through
// its own seam (the index engine's, which tests replace to fail a step).
class ReplaceSteps {
 public:
  virtual ~ReplaceSteps() = default;
  virtual bool SyncTemp() = 0;
  // Called exactly once, whatever happened before.
  virtual bool CloseTemp() = 0;
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  virtual bool Remove(const std::string& path) = 0;
  virtual bool SyncFolder(const std::string& dir) = 0;
};

struct ReplaceOptions {
  bool sync_file = true;
  // Off when the caller syncs the folder once for several files before it
  // makes them visible.
  bool sync_folder = true;
};

// Ends the replacement of `path` by `temp`, into which every byte went when
// `written`: syncs and closes `temp`, renames it over `path`, syncs the
// folder. True when every step succeeded. When `written` is false or a step
// before the rename fails, `path` is untouched and `temp` is removed.
PLATFORM_EXPORT bool FinishReplace(ReplaceSteps* steps, const std::string& temp,
                                   const std::string& path, bool written,
                                   ReplaceOptions options = {});

// Replaces `path` by `bytes` durably, through a new file of mode 0600
// beside it (a unique name taken with O_EXCL). False on any failure.
PLATFORM_EXPORT bool ReplaceFileContents(const std::string& path, std::string_view bytes);

// Writes `bytes` into the new file `temp` (mode 0600, O_EXCL, no link
// followed), syncs it, renames it to `path` (replacing what is there) and
// syncs the folder of `path`: how a Maildir takes a message, written in its
// tmp and then moved to cur. False on any failure, with `temp` removed.
PLATFORM_EXPORT bool WriteThenRename(const std::string& temp, std::string_view bytes,
                                     const std::string& path);

// Renames `from` to `to` when nothing is at `to`, and syncs the folder of
// `to`. False when something is there or the rename fails.
PLATFORM_EXPORT bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace lumora
