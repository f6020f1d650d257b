// The file walk: settings, exclusion and extension sets, folder listing and
// handing out of paths.
#include "agents/file/CFileList.h"

#include <cerrno>
#include <cstring>

#include "agents/file/agent_log.h"
#include "agents/file/agent_registry.h"
#include "agents/file/browser_caches.h"
#include "agents/file/root_folders.h"
#include "platform/files/dir_walk.h"

namespace file_agent {

namespace {

std::string Join(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// Errors of folders that are gone, not folders or not ours to read: skipped
// without a log entry.
bool QuietError(int error) { return error == ENOENT || error == ENOTDIR || error == EACCES; }

// Files the install folder holds besides the programs; never indexed.
constexpr const char* kInstallFiles[] = {"Copyright.html", "initPage.html", "LocalHelp.html",
                                         "tips.html", "Custom"};

}  // namespace

CFileList::CFileList() {
  index_all_ = ReadDword(kFileAgentKey, "IndexAll", 0);
  show_hidden_ = ShowHiddenFiles();
  CString index_dir;
  if (GetRegValue(kBrindoKey.c_str(), "IndexDirectory", index_dir)) {
    const std::string real = lumora::RealPath(index_dir.str());
    index_directory_ = real.empty() ? index_dir.str() : real;
  } else {
    FA_LOG("Extracting database1 directory Failed!");
  }
  uint32_t eudora = 0;
  if (!GetRegValue(kEudoraAgentKey.c_str(), "Enable", &eudora)) {
    FA_LOG("Extracting EudoraAgent Enable");
  } else if (eudora == 1) {
    attachments_ = ReadDword(kFileAgentKey, "Attachments", 0) == 1 ? 1 : 0;
    if (attachments_ == 1) {
      attachment_path_ = ReadString(kFileAgentKey, "EudAttachPath");
      const std::string real = lumora::RealPath(attachment_path_);
      if (!real.empty()) attachment_path_ = real;
    }
  }
}

std::string CFileList::ComputerName() { return lumora::HostName(); }

std::vector<std::string> CFileList::LogicalDrives() {
  std::vector<std::string> drives;
  if (!HomeFolder().empty()) drives.push_back(HomeFolder());
  return drives;
}

void CFileList::AddExclusion(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return;
  const std::string real = lumora::RealPath(path);
  if (!real.empty()) exclusions_.insert(Upper(real));
  exclusions_.insert(Upper(std::move(path)));
}

bool CFileList::IsExcluded(const std::string& path) const {
  return listed_.count(path) != 0 || exclusions_.count(Upper(path)) != 0;
}

void CFileList::UpdateExcludeFileList(const std::string& root_key) {
  exclusions_.clear();
  listed_.clear();
  for (const CString& value : EnumValuesOfaKey(CString(root_key + "\\Exclude"))) {
    AddExclusion(value.str());
  }
  for (const std::string& cache : BrowserCacheFolders()) AddExclusion(cache);
  const std::string base = ReadString(kProductRoot, "BasePath");
  if (!base.empty()) AddExclusion(base);
  // The product's root holds its programs, index, settings, logs and the
  // copies of mail it writes: never a person's documents, wherever it lies.
  const std::string product_root = ProductRootFolder();
  if (!product_root.empty()) AddExclusion(product_root);
  // The desktop's trash stands where the recycle bins stood.
  if (!HomeFolder().empty()) {
    const std::string trash = HomeFolder() + "/.local/share/Trash";
    if (lumora::StatFile(trash) && lumora::StatFile(trash)->kind == lumora::EntryKind::kDirectory) {
      AddExclusion(trash);
    }
  }
  const std::string app = ReadString(kProductRoot, "AppPath");
  if (!app.empty()) {
    for (const char* name : kInstallFiles) AddExclusion(Join(app, name));
  }
}

bool CFileList::Prepare(const std::string& root_key) {
  UpdateExcludeFileList(root_key);
  root_folders_ = RootFoldersBeside(root_key);
  if (attachments_ == 1 && !attachment_path_.empty()) {
    const std::string real = lumora::RealPath(attachment_path_);
    if (!real.empty()) root_folders_.push_back(real);
  }
  extensions_.clear();
  for (const NamedValue& value : ListValues(kIndexedExtensionsKey)) {
    if (value.Dword() == 1) extensions_.insert(Upper(value.name));
  }
  prepared_ = true;
  return prepared_;
}

bool CFileList::Skipped(const std::string& dir) const {
  return IsExcluded(dir) || dir == index_directory_ ||
         (attachments_ == 1 && dir == attachment_path_);
}

bool CFileList::InsideRoots(const std::string& path) const {
  if (lumora::LiesWithin(path, root_folders_)) return true;
  FA_LOG("'%s' leads out of every root: not followed", path.c_str());
  return false;
}

int CFileList::AddRoot(const std::string& path) {
  const std::string computer = ComputerName();
  if (!computer.empty() && CString(path).CompareNoCase(computer.c_str()) == 0) {
    for (const std::string& drive : LogicalDrives()) {
      if (AddRoot(drive) == ERROR_NOT_ENOUGH_MEMORY) return ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
  }
  std::string dir = lumora::RealPath(path);
  std::unordered_set<std::string> chain;  // a link back up the chain ends it
  std::vector<lumora::DirEntry> entries;
  while (!dir.empty() && chain.insert(dir).second) {
    if (lumora::ListDirectory(dir, &entries) != 0) break;
    if (IsExcluded(dir)) break;
    if (!Skipped(dir)) pending_.push_back(dir);
    if (entries.empty() || entries.front().kind != lumora::EntryKind::kDirectory) break;
    if (!show_hidden_ && IsHiddenName(entries.front().name)) break;
    const std::string next = lumora::RealPath(Join(dir, entries.front().name));
    // The chain ends at a link out; its folder is then listed as usual,
    // where the same link is met again and left.
    if (entries.front().link && !InsideRoots(next)) break;
    dir = next;
  }
  return 0;
}

int CFileList::AddEudAttachDir() {
  if (attachments_ != 1) {
    FA_LOG("AddEudAttachDir (): m_dwAttachments = FALSE. Not indexed.");
    return 0;
  }
  FA_LOG("AddEudAttachDir (): m_dwAttachments = TRUE. Indexed!");
  const std::string dir = lumora::RealPath(attachment_path_);
  std::vector<lumora::DirEntry> entries;
  if (dir.empty()) {
    FA_LOG("AddEudAttachDir (): SetCurrentDirectory Failed");
    return 0;
  }
  if (lumora::ListDirectory(dir, &entries) == 0) {
    pending_.push_back(dir);
    FA_LOG("AddEudAttachDir (): Added Directory%s\n", dir.c_str());
  }
  return 0;
}

int CFileList::BuildFileList(const std::string& dir) {
  files_.clear();
  std::vector<lumora::DirEntry> entries;
  const int rc = lumora::ListDirectory(dir, &entries);
  if (rc != 0) return rc;
  for (const lumora::DirEntry& entry : entries) {
    const std::string path = Join(dir, entry.name);
    if (entry.kind == lumora::EntryKind::kFile) {
      if (IsIndexable(path) == 1 && !IsExcluded(path) && (!entry.link || InsideRoots(path))) {
        files_.push_back(path);
      }
    } else if (entry.kind == lumora::EntryKind::kDirectory) {
      if (!show_hidden_ && IsHiddenName(entry.name)) continue;
      const std::string real = lumora::RealPath(path);
      if (!real.empty() && !Skipped(real) && (!entry.link || InsideRoots(real))) {
        pending_.push_back(real);
      }
    }
  }
  return 0;
}

int CFileList::Refill() {
  for (;;) {
    if (pending_.empty()) {
      files_.clear();
      cursor_ = 0;
      return ERROR_NO_MORE_FILES;
    }
    const std::string dir = std::move(pending_.back());
    pending_.pop_back();
    if (IsExcluded(dir)) continue;  // listed already, through another link
    listed_.insert(dir);
    const int rc = BuildFileList(dir);
    if (rc != 0 && !QuietError(rc)) {
      FA_LOG("Catching error messages returned from BuildFileList. Error = %d\n", rc);
    }
    if (!files_.empty()) {
      cursor_ = 0;
      return 0;
    }
  }
}

int CFileList::NextFile(OBJECT_HANDLE* buffer) {
  if (cursor_ >= files_.size() && Refill() != 0) return ERROR_NO_MORE_FILES;
  const std::string& path = files_[cursor_];
  const uint32_t needed = static_cast<uint32_t>(path.size() + 1);
  if (buffer->size < needed) {
    FA_LOG("Need %d bytes but only got %d", static_cast<int>(needed),
           static_cast<int>(buffer->size));
    buffer->size = needed;
    return ERROR_INSUFFICIENT_BUFFER;
  }
  std::memcpy(buffer->data, path.c_str(), needed);
  buffer->size = needed;
  current_ = path;
  ++cursor_;
  if (cursor_ >= files_.size()) Refill();
  FA_LOG("File agent - indexing %s", current_.c_str());
  return 0;
}

int CFileList::IsIndexable(const std::string& path) const {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!show_hidden_ && (name.empty() || IsHiddenName(name) || !lumora::StatFile(path))) return 0;
  if (index_all_ == 1) return 1;
  const size_t dot = name.rfind('.');
  const std::string extension =
      dot == std::string::npos ? Upper(kNoExtension) : Upper(name.substr(dot + 1));
  return extensions_.count(extension) != 0 && !IsExcluded(path) ? 1 : 0;
}

}  // namespace file_agent
