// Private copies of shown things (see show_copy.h).
#include "platform/shell/show_copy.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/shell/shell_open.h"
#include "platform/text_case.h"

namespace lumora {

namespace {

namespace fs = std::filesystem;
using ShowTime = fs::file_time_type;

constexpr char kShowPrefix[] = "show-";

struct Showing {
  fs::path folder;
  ShowTime newest;
  uint64_t bytes = 0;
};

// A showing folder's newest time and its files' bytes; its entries are
// files of its own (NewFileIn), and no link is followed.
Showing Measure(const fs::path& folder) {
  Showing s{folder, ShowTime::min(), 0};
  std::error_code ec;
  s.newest = fs::last_write_time(folder, ec);
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    std::error_code entry_ec;
    if (entry.symlink_status(entry_ec).type() != fs::file_type::regular) continue;
    const ShowTime t = fs::last_write_time(entry.path(), entry_ec);
    if (!entry_ec) s.newest = std::max(s.newest, t);
    const uintmax_t size = entry.file_size(entry_ec);
    if (!entry_ec) s.bytes += size;
  }
  return s;
}

bool JustHanded(const Showing& s, ShowTime now) { return now - s.newest < kShowJustHanded; }

void Remove(const fs::path& folder) {
  std::error_code ec;
  fs::remove_all(folder, ec);
}

// The showing folders this process made, removed at its exit but for those
// just handed over.
class MadeFolders {
 public:
  void Add(std::string folder) {
    std::lock_guard<std::mutex> l(mu_);
    folders_.push_back(std::move(folder));
  }
  // At exit no other thread makes showings.
  ~MadeFolders() {
    const ShowTime now = ShowTime::clock::now();
    for (const std::string& folder : folders_) {
      std::error_code ec;
      if (!fs::is_directory(folder, ec)) continue;
      if (!JustHanded(Measure(folder), now)) Remove(folder);
    }
  }

 private:
  std::mutex mu_;
  std::vector<std::string> folders_;  // guarded by mu_
};

MadeFolders& Made() {
  static MadeFolders made;
  return made;
}

}  // namespace

void PruneShowFolders() {
  const std::string base = ShowingsFolder();
  if (base.empty() || !IsPrivateToUser(base)) return;
  const ShowTime now = ShowTime::clock::now();
  std::vector<Showing> kept;
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(base, ec)) {
    std::error_code entry_ec;
    if (entry.path().filename().string().rfind(kShowPrefix, 0) != 0 ||
        !entry.is_directory(entry_ec) || entry.is_symlink(entry_ec)) {
      continue;
    }
    Showing s = Measure(entry.path());
    if (now - s.newest > kShowMaxAge) {
      Remove(s.folder);
    } else {
      total += s.bytes;
      kept.push_back(std::move(s));
    }
  }
  std::sort(kept.begin(), kept.end(),
            [](const Showing& a, const Showing& b) { return a.newest < b.newest; });
  for (const Showing& s : kept) {
    if (total <= kShowMaxBytes || JustHanded(s, now)) break;
    Remove(s.folder);
    total -= s.bytes;
  }
}

std::string ShowingsFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(RuntimeDir() + "/mail-view", ec);
  return ec ? std::string() : folder.string();
}

std::string NewShowFolder() {
  const std::string base = ShowingsFolder();
  if (base.empty() || !MakeDirs(base) || !IsPrivateToUser(base)) return std::string();
  PruneShowFolders();
  std::string folder = MakeTempDir(base, kShowPrefix);
  if (!folder.empty()) Made().Add(folder);
  return folder;
}

std::optional<TempFile> NewFileIn(const std::string& folder, const std::string& name) {
  auto temp = MakeTempFile(folder, ".part-");
  if (!temp) return std::nullopt;
  std::error_code ec;
  const std::string path = folder + "/" + name;
  // The folder is ours: nothing of that name is there to be replaced.
  if (std::filesystem::exists(path, ec) || ec) {
    RemoveOwnFile(temp->path);
    return std::nullopt;
  }
  std::filesystem::rename(temp->path, path, ec);
  if (ec) {
    RemoveOwnFile(temp->path);
    return std::nullopt;
  }
  temp->path = path;
  return temp;
}

std::string SafeAttachmentName(std::string_view name) {
  const size_t slash = name.find_last_of("/\\");
  std::string base(slash == std::string::npos ? name : name.substr(slash + 1));
  if (base.empty() || base == "." || base == "..") return "attachment";
  // A control character in a file name can end a line of the opener's
  // output or its log, or pass as a separator to a program that reads the
  // name; it is shown as '_', so the rest of the name stays recognisable.
  for (char& c : base) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '_';
  }
  return base;
}

bool ShowCopy(std::string_view bytes, const std::string& name) {
  const std::string folder = NewShowFolder();
  std::optional<TempFile> file;
  if (folder.empty() || !(file = NewFileIn(folder, name)) ||
      WriteFull(file->fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    return false;
  }
  file->fd.reset();
  return ShellOpen(file->path);
}

bool IsRunnable(std::string_view name, std::string_view head) {
  static const char* const kExtensions[] = {
      "desktop", "sh", "bash", "zsh", "csh", "ksh", "fish", "py", "pl", "rb", "php", "js", "jar",
      "exe", "com", "bat", "cmd", "msi", "scr", "pif", "vbs", "appimage", "run", "bin", "so", "deb",
      "rpm", "ps1", "lnk", "elf",
      // The launcher's request files: opening one would drive the product.
      "trovix"};
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string extension = AsciiLower(name.substr(dot + 1));
    for (const char* e : kExtensions) {
      if (extension == e) return true;
    }
  }
  static constexpr std::string_view kMagic[] = {"#!",
                                                std::string_view("\x7f"
                                                                 "ELF",
                                                                 4),
                                                "MZ", "[Desktop Entry]"};
  for (std::string_view magic : kMagic) {
    if (head.substr(0, magic.size()) == magic) return true;
  }
  return false;
}

}  // namespace lumora
