// The all-or-nothing kit installation; see kit_install.h.
#include "platform/kit/kit_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <set>
#include <vector>

#include "platform/kit/kit.h"
#include "platform/kit/tree_remove.h"

namespace lumora {

namespace {

constexpr char kJournalMagic[] = "LUMORA-KIT-JOURNAL 1";
constexpr char kJournalTemp[] = ".kit-journal.tmp";
constexpr size_t kJournalMax = 16 << 20;

struct Entry {
  enum Kind { kDir, kPut, kDrop } kind;
  bool replaced = false;
  std::string path;
};

class Steps {
 public:
  explicit Steps(const KitStepHook& hook) : hook_(hook) {}
  bool Next() { return !hook_ || hook_(count_++); }

 private:
  const KitStepHook& hook_;
  int count_ = 0;
};

std::string FolderPart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What `path` below the open folder is, the last component not followed;
// nullopt when missing or below a link.
std::optional<mode_t> KindAt(int root, const std::string& path) {
  UniqueFd dir = OpenSubfolder(root, FolderPart(path));
  struct stat st;
  if (!dir.valid() || fstatat(dir.get(), NamePart(path).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::nullopt;
  }
  return st.st_mode;
}

std::optional<std::string> ReadAt(int root, const std::string& name, size_t max_bytes) {
  UniqueFd fd(openat(root, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  struct stat st;
  if (!fd.valid() || fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<uint64_t>(st.st_size) > max_bytes) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  if (ReadFull(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return std::nullopt;
  }
  return bytes;
}

// A new file `name` in the open folder, written and synced.
bool WriteAt(int dir, const std::string& name, std::string_view bytes, uint32_t mode) {
  UniqueFd fd(
      openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return false;
  const bool ok =
      WriteFull(fd.get(), bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
      fchmod(fd.get(), mode) == 0 && fsync(fd.get()) == 0;
  return fd.Close() && ok;
}

// Moves `path` from below one open folder to the same path below another,
// making the target's missing folders.
bool MoveAt(int from_root, int to_root, const std::string& path) {
  UniqueFd from = OpenSubfolder(from_root, FolderPart(path));
  UniqueFd to = OpenSubfolder(to_root, FolderPart(path), true);
  const std::string name = NamePart(path);
  return from.valid() && to.valid() &&
         renameat(from.get(), name.c_str(), to.get(), name.c_str()) == 0;
}

std::string FormatJournal(const std::vector<Entry>& entries) {
  std::string text = std::string(kJournalMagic) + "\n";
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::kDir:
        text += "dir " + e.path + "\n";
        break;
      case Entry::kPut:
        text += std::string("put ") + (e.replaced ? "1 " : "0 ") + e.path + "\n";
        break;
      case Entry::kDrop:
        text += "drop " + e.path + "\n";
        break;
    }
  }
  return text;
}

std::optional<std::vector<Entry>> ParseJournal(std::string_view text) {
  std::vector<Entry> entries;
  bool first = true;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      if (line != kJournalMagic) return std::nullopt;
      first = false;
      continue;
    }
    Entry e{};
    if (line.starts_with("dir ")) {
      e.kind = Entry::kDir;
      e.path = line.substr(4);
    } else if (line.starts_with("put 0 ") || line.starts_with("put 1 ")) {
      e.kind = Entry::kPut;
      e.replaced = line[4] == '1';
      e.path = line.substr(6);
    } else if (line.starts_with("drop ")) {
      e.kind = Entry::kDrop;
      e.path = line.substr(5);
    } else {
      return std::nullopt;
    }
    if (!IsPlainKitPath(e.path)) return std::nullopt;
    entries.push_back(std::move(e));
  }
  if (first) return std::nullopt;
  return entries;
}

// Undoes the journal's entries; true when every old file is back.
bool Undo(int app, const std::vector<Entry>& entries, Steps* steps) {
  UniqueFd backup(openat(app, kKitBackupFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    const Entry& e = *it;
    if (e.kind == Entry::kDir) {
      UniqueFd parent = OpenSubfolder(app, FolderPart(e.path));
      if (parent.valid()) unlinkat(parent.get(), NamePart(e.path).c_str(), AT_REMOVEDIR);
      continue;
    }
    if (e.kind == Entry::kPut && !e.replaced) {
      if (!KindAt(app, e.path)) continue;
      UniqueFd parent = OpenSubfolder(app, FolderPart(e.path));
      if (!steps->Next() || !parent.valid() ||
          unlinkat(parent.get(), NamePart(e.path).c_str(), 0) != 0) {
        return false;
      }
      continue;
    }
    if (!backup.valid() || !KindAt(backup.get(), e.path)) continue;  // never moved
    if (!steps->Next() || !MoveAt(backup.get(), app, e.path)) return false;
  }
  return syncfs(app) == 0;
}

// Removes what an installation leaves in the program folder besides the
// journal.
void RemoveLeftovers(int app) {
  RemoveTreeAt(app, kJournalTemp);
  RemoveTreeAt(app, kKitStageFolder);
  RemoveTreeAt(app, kKitBackupFolder);
}

bool Recover(int app, Steps* steps) {
  struct stat st;
  if (fstatat(app, kKitJournalName, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    const std::optional<std::string> text = ReadAt(app, kKitJournalName, kJournalMax);
    if (!text) return false;
    const std::optional<std::vector<Entry>> entries = ParseJournal(*text);
    if (!entries || !Undo(app, *entries, steps)) return false;
    if (!steps->Next() || unlinkat(app, kKitJournalName, 0) != 0 || fsync(app) != 0) return false;
  }
  RemoveLeftovers(app);
  return true;
}

bool Reserved(const std::string& path) {
  const std::string first = path.substr(0, path.find('/'));
  return path == kKitManifestName || first == kKitStageFolder || first == kKitBackupFolder ||
         first == kKitJournalName || first == kJournalTemp;
}

}  // namespace

std::string VersionWithoutLastPart(std::string_view version) {
  const size_t dot = version.find_last_of('.');
  return std::string(dot == std::string_view::npos ? version : version.substr(0, dot));
}

bool RecoverKitInstall(const std::string& program_folder, const KitStepHook& hook) {
  UniqueFd app = OpenFolderNoFollow(program_folder);
  if (!app.valid()) return errno == ENOENT;
  Steps steps(hook);
  return Recover(app.get(), &steps);
}

int InstallKit(const std::string& kit_folder, const std::string& program_folder,
               std::string* failed_file, const KitStepHook& hook) {
  Steps steps(hook);
  *failed_file = kKitManifestName;
  UniqueFd app = OpenFolderNoFollow(program_folder);
  if (!app.valid()) {
    *failed_file = program_folder;
    return kKitFolderBad;
  }
  if (!Recover(app.get(), &steps)) return kKitUndoFailed;

  // Check the kit.
  const std::optional<std::string> notes =
      ReadRegularFile(kit_folder + "/" + kKitManifestName, kKitManifestMax);
  if (!notes) return kKitMissing;
  const std::optional<KitManifest> kit = ParseKitManifest(*notes);
  if (!kit) return kKitBad;
  for (const KitFile& file : kit->files) {
    *failed_file = file.path;
    if (Reserved(file.path) || !VerifyKitFile(kit_folder, file)) return kKitBad;
  }

  // Plan the swap; the folders on the way must be folders, no links.
  std::vector<Entry> entries;
  std::set<std::string> made;
  std::set<std::string> listed;
  auto plan_put = [&](const std::string& path) -> bool {
    std::vector<std::string> missing;
    for (std::string f = FolderPart(path); !f.empty(); f = FolderPart(f)) {
      const std::optional<mode_t> kind = KindAt(app.get(), f);
      if (kind && !S_ISDIR(*kind)) return false;
      if (!kind && made.insert(f).second) missing.insert(missing.begin(), f);
    }
    for (const std::string& f : missing) entries.push_back({Entry::kDir, false, f});
    const std::optional<mode_t> kind = KindAt(app.get(), path);
    if (kind && S_ISDIR(*kind)) return false;
    entries.push_back({Entry::kPut, kind.has_value(), path});
    listed.insert(path);
    return true;
  };
  for (const KitFile& file : kit->files) {
    *failed_file = file.path;
    if (!plan_put(file.path)) return kKitFolderBad;
  }
  if (const auto old_text = ReadAt(app.get(), kKitManifestName, kKitManifestMax)) {
    if (const auto old = ParseKitManifest(*old_text)) {
      for (const KitFile& file : old->files) {
        const std::optional<mode_t> kind = KindAt(app.get(), file.path);
        if (!listed.count(file.path) && !Reserved(file.path) && kind && S_ISREG(*kind)) {
          entries.push_back({Entry::kDrop, false, file.path});
        }
      }
    }
  }
  *failed_file = kKitManifestName;
  if (!plan_put(kKitManifestName)) return kKitFolderBad;

  // Stage every file inside the program folder.
  if (!steps.Next() || mkdirat(app.get(), kKitStageFolder, 0700) != 0) return kKitStageFailed;
  UniqueFd stage = OpenSubfolder(app.get(), kKitStageFolder);
  auto stage_failed = [&](int code) {
    stage.reset();
    RemoveTreeAt(app.get(), kKitStageFolder);
    return code;
  };
  if (!stage.valid()) return stage_failed(kKitStageFailed);
  for (const KitFile& file : kit->files) {
    *failed_file = file.path;
    // Read again and checked again: the kit may have changed since.
    const std::optional<std::string> bytes =
        ReadRegularFile(kit_folder + "/" + file.path, file.size);
    if (!bytes || bytes->size() != file.size || Sha256Hex(*bytes) != file.sha256) {
      return stage_failed(kKitBad);
    }
    UniqueFd folder = OpenSubfolder(stage.get(), FolderPart(file.path), true);
    if (!steps.Next() || !folder.valid() ||
        !WriteAt(folder.get(), NamePart(file.path), *bytes, file.mode)) {
      return stage_failed(kKitStageFailed);
    }
  }
  *failed_file = kKitManifestName;
  if (!steps.Next() || !WriteAt(stage.get(), kKitManifestName, *notes, 0644) ||
      fsync(stage.get()) != 0) {
    return stage_failed(kKitStageFailed);
  }

  // The journal, durably, before the first file moves.
  if (!steps.Next() || !WriteAt(app.get(), kJournalTemp, FormatJournal(entries), 0600) ||
      !steps.Next() || renameat(app.get(), kJournalTemp, app.get(), kKitJournalName) != 0 ||
      fsync(app.get()) != 0) {
    RemoveTreeAt(app.get(), kJournalTemp);
    return stage_failed(kKitStageFailed);
  }

  // The swap.
  UniqueFd backup;
  auto swap_failed = [&]() {
    backup.reset();
    stage.reset();
    if (!Recover(app.get(), &steps)) return kKitUndoFailed;
    return kKitSwapFailed;
  };
  if (!steps.Next() || mkdirat(app.get(), kKitBackupFolder, 0700) != 0) return swap_failed();
  backup = OpenSubfolder(app.get(), kKitBackupFolder);
  if (!backup.valid()) return swap_failed();
  for (const Entry& e : entries) {
    *failed_file = e.path;
    bool ok = true;
    switch (e.kind) {
      case Entry::kDir: {
        UniqueFd parent = OpenSubfolder(app.get(), FolderPart(e.path));
        ok = steps.Next() && parent.valid() &&
             mkdirat(parent.get(), NamePart(e.path).c_str(), 0755) == 0;
        break;
      }
      case Entry::kPut:
        ok = (!e.replaced || (steps.Next() && MoveAt(app.get(), backup.get(), e.path))) &&
             steps.Next() && MoveAt(stage.get(), app.get(), e.path);
        break;
      case Entry::kDrop:
        ok = steps.Next() && MoveAt(app.get(), backup.get(), e.path);
        break;
    }
    if (!ok) return swap_failed();
  }
  // Commit: every move on disk, then the journal goes.
  *failed_file = kKitJournalName;
  if (syncfs(app.get()) != 0 || !steps.Next() || unlinkat(app.get(), kKitJournalName, 0) != 0) {
    return swap_failed();
  }
  fsync(app.get());

  // Installed: what is left over goes, the kit's marker first. A failure
  // or crash from here on keeps the new release (the hook's answers are
  // only points to stop at).
  backup.reset();
  stage.reset();
  steps.Next();
  RemoveLeftovers(app.get());
  steps.Next();
  unlink((kit_folder + "/" + kKitManifestName).c_str());
  steps.Next();
  std::vector<std::string> kit_files;
  for (const KitFile& file : kit->files) kit_files.push_back(file.path);
  RemoveListedFiles(kit_folder, kit_files);
  failed_file->clear();
  return kKitInstalled;
}

}  // namespace lumora
