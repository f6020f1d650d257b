// The file agent's questions to the file system: a folder's entries with
// their kinds, a path's canonical form and status, whether a path lies
// inside the folders of the agent's roots, whether a file opens for
// reading, whether a path is private to this user, and a private temporary
// file. Paths are raw bytes. Nothing here changes the current folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

// What a path names with symbolic links followed; kOther is a FIFO, socket
// or device; kMissing also a dangling link or a status that cannot be read.
enum class EntryKind { kFile, kDirectory, kOther, kMissing };

struct DirEntry {
  std::string name;
  EntryKind kind;
  bool link = false;  // the entry itself is a symbolic link; kind is its target's
};

// The entries of folder `path` other than "." and "..", sorted by name (a
// fixed order, as the original platform's file system gave). Returns 0, or
// the errno of opening the folder.
PLATFORM_EXPORT int ListDirectory(const std::string& path, std::vector<DirEntry>* out);

// The canonical absolute form of `path` (links resolved, as a process sees
// its current folder after changing into it); "" on failure. Costs a few
// system calls however deep the path.
PLATFORM_EXPORT std::string RealPath(const std::string& path);

// The canonical folders that a root of the file agent covers, given the
// root's "Path" setting: the folder it names, or, for the computer's own
// name (this machine's host name, in any case), the home folder, which
// stands for all of its drives. A folder that does not resolve is left out.
PLATFORM_EXPORT std::vector<std::string> RootFolders(const std::string& root_path);

// Whether `path`, with its links and ".." resolved, is one of `folders` or
// lies below one. False when `path` does not resolve (gone, or a dangling
// link). This is the one test of what the file agent may walk into, open
// in an application or have shown: a link out of every root leads nowhere.
// REQUIRES: `folders` in canonical form (RealPath, RootFolders).
PLATFORM_EXPORT bool LiesWithin(const std::string& path, const std::vector<std::string>& folders);

// Opens the regular file `path` for reading when it lies within `folders`,
// judged on the file opened rather than on its name, so that a file or a
// folder on its way swapped for a link meanwhile is refused: the path's
// links are resolved, the last component of the result is opened without
// following a link, and the path the kernel holds for the open file must
// lie within a folder. Read from the handle; never open the name again.
// Invalid on failure, errno kept: ENOENT or ENOTDIR when missing, ELOOP
// for a link swapped in, EACCES when the file lies outside, EISDIR for
// what is not a regular file.
// REQUIRES: `folders` in canonical form (RealPath, RootFolders).
PLATFORM_EXPORT UniqueFd OpenFileWithin(const std::string& path,
                                        const std::vector<std::string>& folders);

// Whether `path`, links followed, names the file open as `fd` (the same
// device and inode).
PLATFORM_EXPORT bool SameOpenFile(const std::string& path, int fd);

struct FileStatus {
  EntryKind kind;
  uint64_t size;
  int64_t mtime;  // seconds since 1970
  uint32_t uid;
  uint32_t permissions = 0;  // the mode's permission bits (07777)
};

// The status of `path` with links followed; nullopt when it cannot be read.
PLATFORM_EXPORT std::optional<FileStatus> StatFile(const std::string& path);
// The status of the open file `fd`: what was opened, with no second look
// up of its name.
PLATFORM_EXPORT std::optional<FileStatus> StatOpenFile(int fd);

// 0 when `path` is a regular file that this process can open for reading
// (opened without blocking, closed at once); else the errno of the open,
// or EINVAL for what is not a regular file. On 0, `status` (when given)
// holds what was opened.
PLATFORM_EXPORT int ProbeRead(const std::string& path, FileStatus* status = nullptr);

// What identifies a file on this machine: its device and inode, links
// followed. A walk that has seen an identity once has seen that folder.
struct FileId {
  uint64_t device;
  uint64_t inode;
  bool operator<(const FileId& o) const {
    return device != o.device ? device < o.device : inode < o.inode;
  }
};
PLATFORM_EXPORT std::optional<FileId> GetFileId(const std::string& path);

// One state of a file: which file it is (device, inode), its size and its
// modification and change times to the nanosecond. The same version of a
// path seen twice is the same file, of the same size, with no change the
// file system recorded between the looks.
struct FileVersion {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  int64_t ctime_ns = 0;
  bool operator==(const FileVersion&) const = default;
};
// The version of `path`, links followed; nullopt when it cannot be read.
PLATFORM_EXPORT std::optional<FileVersion> VersionOfFile(const std::string& path);
// The version of the open file `fd`.
PLATFORM_EXPORT std::optional<FileVersion> VersionOfOpenFile(int fd);

// True when `path` itself (not followed through a link) is owned by this
// user and neither group- nor other-writable.
PLATFORM_EXPORT bool IsPrivateToUser(const std::string& path);

// This machine's host name, "" when unknown.
PLATFORM_EXPORT std::string HostName();

// A new file of mode 0600 made with mkstemp in `folder`, named `prefix`
// followed by six random characters; nullopt when it cannot be made.
struct TempFile {
  UniqueFd fd;
  std::string path;
};
PLATFORM_EXPORT std::optional<TempFile> MakeTempFile(const std::string& folder,
                                                     const std::string& prefix);
// A new folder of mode 0700 made with mkdtemp in `folder`, named `prefix`
// followed by six random characters; "" when it cannot be made.
PLATFORM_EXPORT std::string MakeTempDir(const std::string& folder, const std::string& prefix);

}  // namespace lumora
