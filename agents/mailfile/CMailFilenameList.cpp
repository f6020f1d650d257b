// The listing of a mail directory and the pairing of mailbox and control
// files.
#include "agents/mailfile/CMailFilenameList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "agents/mailfile/mail_log.h"
#include "platform/files/dir_walk.h"
#include "platform/text_case.h"

namespace mailfile {

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The last component's part from its last dot, "" without a dot.
std::string Extension(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return path.substr(dot);
}

using Depths = std::array<std::vector<std::string>, CMailFilenameList::kMaxDepth>;

int ListDepth(const std::string& folder, int depth, Depths* depths,
              std::set<lumora::FileId>* seen) {
  if (depth == CMailFilenameList::kMaxDepth) return CMailFilenameList::kTooDeep;
  const auto id = lumora::GetFileId(folder);
  if (!id) return CMailFilenameList::kCannotList;
  if (!seen->insert(*id).second) return 0;  // listed already: a link loop
  std::vector<lumora::DirEntry> entries;
  if (lumora::ListDirectory(folder, &entries) != 0) return CMailFilenameList::kCannotList;
  std::vector<std::string> folders;
  for (const auto& e : entries) {
    const std::string path = folder + "/" + e.name;
    if (e.kind == lumora::EntryKind::kFile) {
      (*depths)[depth].push_back(path);
    } else if (e.kind == lumora::EntryKind::kDirectory) {
      folders.push_back(path);
    }
  }
  for (const auto& f : folders) {
    const int result = ListDepth(f, depth + 1, depths, seen);
    if (result != 0) return result;
  }
  return 0;
}

}  // namespace

int CMailFilenameList::findFiles(const std::string& directory, std::vector<std::string>* list) {
  Depths depths;
  std::set<lumora::FileId> seen;
  const int result = ListDepth(directory, 0, &depths, &seen);
  if (result != 0) return result;
  for (auto& d : depths) list->insert(list->end(), d.begin(), d.end());
  return 0;
}

int CMailFilenameList::findMailboxes(const std::string& directory, const std::string& mailExt,
                                     const std::string& ctrlExt) {
  paths_.clear();
  next_ = 0;
  std::string dir = directory;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::vector<std::string> files;
  const int listed = findFiles(dir, &files);
  if (listed != 0) {
    MF_LOG("findMailboxes, FindFiles returned %d searching for %s", listed, (dir + "/*.*").c_str());
    return -1;
  }
  const size_t prefix = dir == "/" ? 1 : dir.size() + 1;

  struct Candidate {
    std::string base;  // relative path without the mailbox extension
    std::string path;  // as found on disk
  };
  std::vector<Candidate> candidates;
  for (const auto& path : files) {
    const std::string ext = Extension(path);
    if (!lumora::AsciiEqualNoCase(ext, mailExt)) continue;
    const std::string relative = path.substr(prefix);
    candidates.push_back({relative.substr(0, relative.size() - mailExt.size()), path});
  }

  const std::string lower_ctrl = lumora::AsciiLower(ctrlExt);
  const std::string upper_ctrl = Upper(ctrlExt);
  for (const auto& path : files) {
    if (path.find(lower_ctrl) == std::string::npos && path.find(upper_ctrl) == std::string::npos) {
      continue;
    }
    const std::string relative = path.substr(prefix);
    if (relative.size() < ctrlExt.size()) continue;
    const std::string base = relative.substr(0, relative.size() - ctrlExt.size());
    const auto match = std::find_if(candidates.begin(), candidates.end(), [&](const Candidate& c) {
      return lumora::AsciiEqualNoCase(c.base, base);
    });
    if (match == candidates.end()) continue;
    paths_.push_back(match->path);
    candidates.erase(match);
  }
  if (paths_.empty()) {
    MF_LOG("FindMailboxes, No mailboxes");
  } else {
    MF_LOG("FindMailboxes, List now %d elements long", static_cast<int>(paths_.size()));
  }
  return static_cast<int>(paths_.size());
}

std::optional<std::string> CMailFilenameList::firstMailbox() {
  next_ = 0;
  return nextMailbox();
}

std::optional<std::string> CMailFilenameList::nextMailbox() {
  if (next_ >= paths_.size()) return std::nullopt;
  return paths_[next_++];
}

}  // namespace mailfile
