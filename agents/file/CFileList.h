// CFileList: the walk of one root of the file agent. It decides which files
// are handed to the indexer and in which order, one path at a time.
//
// Order: AddRoot pushes the root and the chain of first subfolders below it
// onto a stack of pending folders; a folder is listed only when the files of
// the previous one are used up, its files handed out in listing order (by
// name), and the subfolders it met are pushed, so the last pushed is listed
// next, each with its subfolders before its siblings.
//
// Folders are named by their canonical path (links resolved), so a folder is
// listed at most once even when links lead to it again: every listed folder
// is noted before it is listed, which also ends link loops. Excluded and
// listed folders are never entered; excluded files are never handed out.
// A link (to a folder or a file) is followed only when its target lies
// inside a root of the agent (or the attachment folder when that is walked):
// the walk never leaves the named folders (lumora::LiesWithin).
// Exclusions match whole paths without regard to (ASCII) case; listed
// folders match exactly, so that a folder whose name differs from a listed
// one only in case is still listed. Besides a root's own exclusions, the
// browser caches, the data folder, the trash, the install folder's own
// files and the product's root (LUMORA_ROOT) are excluded; an exclusion
// matches the folder the walk meets, so a root that lies inside the
// product's root is still walked. Hidden folders (a leading dot) are not
// entered while "ShowHiddenFiles" is 0; a root itself is walked though
// hidden.
//
// A file passes when it is a regular file (FIFOs, sockets and devices never
// do), hidden files (a leading dot) are allowed or it is not hidden, and its
// extension (the text after the last '.' of its name; " No Extension" when
// there is none) is enabled, unless "IndexAll" is 1. Extensions compare
// without regard to (ASCII) case.
//
// The walk never changes the process's current folder. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/agent_contract.h"

namespace file_agent {

// The extension of files without one, as the settings name it.
inline constexpr char kNoExtension[] = " No Extension";

class CFileList {
 public:
  // Reads "IndexAll", "ShowHiddenFiles", the index folder and the Eudora
  // attachment settings.
  CFileList();

  // Builds the root's exclusion set, the enabled extensions and the
  // folders of the agent's roots that links may lead into. True when the
  // lists exist.
  bool Prepare(const std::string& root_key);
  // Pushes a root (the computer's name: every folder of LogicalDrives()).
  // 0, or 8 when memory ran out.
  int AddRoot(const std::string& path);
  // Pushes the attachment folder when it is walked; 0 or 8.
  int AddEudAttachDir();
  // Copies the next path into buffer: 0; 18 at the end; 122 when the
  // buffer's size word is too small (the size needed is written and the
  // same path comes next time).
  int NextFile(OBJECT_HANDLE* buffer);
  int IsIndexable(const std::string& path) const;

  const std::string& current() const { return current_; }
  // True for a path excluded by the settings or a folder listed already.
  bool IsExcluded(const std::string& path) const;

  // The name that stands for the whole computer, and the folders it walks.
  static std::string ComputerName();
  static std::vector<std::string> LogicalDrives();

 private:
  void UpdateExcludeFileList(const std::string& root_key);
  void AddExclusion(std::string path);
  bool Skipped(const std::string& dir) const;
  // Whether `path`, links resolved, lies inside the folders the walk may
  // enter; a path that leads out is logged.
  bool InsideRoots(const std::string& path) const;
  int BuildFileList(const std::string& dir);
  // Lists pending folders until one has files: 0, or 18 when none is left.
  int Refill();

  std::vector<std::string> pending_;  // a stack: pushed and taken at the back
  std::vector<std::string> files_;
  size_t cursor_ = 0;  // next entry of files_; files_.size() when used up
  std::string current_;
  std::unordered_set<std::string> extensions_;  // upper case
  std::unordered_set<std::string> exclusions_;  // upper case
  std::unordered_set<std::string> listed_;      // canonical paths, as they are
  std::vector<std::string> root_folders_;       // canonical; what links may lead into
  std::string index_directory_;
  uint32_t attachments_ = 0;
  bool show_hidden_ = false;
  uint32_t index_all_ = 0;
  std::string attachment_path_;
  bool prepared_ = false;
};

}  // namespace file_agent
