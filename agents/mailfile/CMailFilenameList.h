// CMailFilenameList: the mailbox files found below one mail directory.
//
// A mailbox is a regular file with a control file beside it of the same base
// name: "In.mbx" with "In.toc", or "Inbox" (no extension) with "Inbox.snm".
// The mailbox's extension compares without regard to case, the control
// extension only in all lower or all upper case. Paths come out as found on
// disk, shallower folders first, and in each folder in name order. Each
// folder (by device and inode) is listed once, so a link loop ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace mailfile {

class CMailFilenameList {
 public:
  // Results of findFiles.
  static constexpr int kTooDeep = -3;
  static constexpr int kCannotList = -4;
  // Folders this far below the mail directory are not listed: -3.
  static constexpr int kMaxDepth = 15;

  // Fills the list; the number of mailboxes, or -1 when the directory tree
  // cannot be listed whole (nothing is found then).
  int findMailboxes(const std::string& directory, const std::string& mailExt,
                    const std::string& ctrlExt);

  // The first entry (restarting the walk), the next one; nullopt past the end.
  std::optional<std::string> firstMailbox();
  std::optional<std::string> nextMailbox();

  size_t size() const { return paths_.size(); }
  bool empty() const { return paths_.empty(); }

  // The regular files below `directory` (no trailing "/"), depth by depth,
  // each depth in the order its folders were listed: 0, kTooDeep or
  // kCannotList.
  static int findFiles(const std::string& directory, std::vector<std::string>* list);

 private:
  std::vector<std::string> paths_;
  size_t next_ = 0;
};

}  // namespace mailfile
