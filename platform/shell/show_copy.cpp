// Private copies of shown things (see show_copy.h).
#include "platform/shell/show_copy.h"

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/shell/shell_open.h"
#include "platform/text_case.h"

namespace lumora {

std::string ShowingsFolder() {
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::absolute(RuntimeDir() + "/mail-view", ec);
  return ec ? std::string() : folder.string();
}

std::string NewShowFolder() {
  const std::string base = ShowingsFolder();
  if (base.empty() || !MakeDirs(base) || !IsPrivateToUser(base)) return std::string();
  return MakeTempDir(base, "show-");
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
