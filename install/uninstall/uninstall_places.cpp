// Shared places of the uninstaller; see uninstall_places.h.
#include "install/uninstall/uninstall_places.h"

#include <cstdlib>
#include <sstream>

#include "platform/files/plain_names.h"
#include "platform/kit/kit.h"

namespace {

constexpr size_t kShortcutMax = 64 * 1024;

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = getenv(name);
  return value != nullptr && *value == '/' ? value : fallback;
}

std::string Home() { return EnvOr("HOME", "/nonexistent"); }

// The first word of an Exec line, unquoted.
std::string ExecProgram(std::string exec) {
  if (!exec.empty() && exec[0] == '"') {
    const size_t end = exec.find('"', 1);
    return end == std::string::npos ? "" : exec.substr(1, end - 1);
  }
  return exec.substr(0, exec.find_first_of(" \t"));
}

}  // namespace

std::string ProductString(const char* key_suffix, const char* value) {
  std::string text;
  const std::string key = std::string(kProductRootKey) + key_suffix;
  return ReadMachineString(key.c_str(), value, kInstallPathMax, &text) ? text : "";
}

std::string MenuFolder() {
  return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/applications";
}

std::string AutostartFolder() {
  return EnvOr("XDG_CONFIG_HOME", Home() + "/.config") + "/autostart";
}

std::string DesktopFolder() { return EnvOr("XDG_DESKTOP_DIR", Home() + "/Desktop"); }

bool PathInside(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1 ||
      path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/') {
    return false;
  }
  return lumora::IsPlainRelativePath(std::string_view(path).substr(folder.size() + 1));
}

bool ProductShortcut(const std::string& file, const std::string& app_path) {
  if (file.size() < 8 || file.compare(file.size() - 8, 8, ".desktop") != 0) return false;
  const auto text = lumora::ReadRegularFile(file, kShortcutMax);
  if (!text) return false;
  std::stringstream lines(*text);
  bool entry = false;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line[0] == '[') entry = line == "[Desktop Entry]";
    if (entry && line.compare(0, 5, "Exec=") == 0) {
      return PathInside(ExecProgram(line.substr(5)), app_path);
    }
  }
  return false;
}
