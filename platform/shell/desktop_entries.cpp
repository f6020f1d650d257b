// The desktop session's per-user entries; see desktop_entries.h.
#include "platform/shell/desktop_entries.h"

#include <cstdlib>
#include <optional>
#include <string_view>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/plain_names.h"
#include "platform/files/tempfile.h"
#include "platform/kernel/process.h"
#include "platform/kit/made_folders.h"
#include "platform/kit/tree_remove.h"
#include "platform/net/html_escape.h"

namespace lumora {
namespace {

// The cache that update-desktop-database writes into an applications folder.
constexpr char kDesktopCache[] = "mimeinfo.cache";

// Characters that make the desktop entry format ask for a quoted argument.
constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

// `variable` when it names an absolute folder, else $HOME/`fallback`.
std::string XdgFolder(const char* variable, const char* fallback) {
  const char* value = getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/" + fallback;
  return std::string();
}

bool PlainName(const std::string& name) { return IsPlainFileName(name); }

// A text value of a desktop entry file: no line breaks or control bytes.
bool PlainValue(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  return !text.empty();
}

// Folders made here are noted, so that the product's removal takes them
// too once they are empty.
bool WriteEntry(const std::string& folder, const std::string& file_name, const std::string& bytes) {
  return !folder.empty() && PlainName(file_name) && MakeNotedDirs(folder) &&
         ReplaceFileContents(folder + "/" + file_name, bytes);
}

bool RemoveEntry(const std::string& folder, const std::string& file_name) {
  if (folder.empty() || !PlainName(file_name)) return true;
  const std::string path = folder + "/" + file_name;
  RemoveOwnFile(path);
  return StatPath(path) == PathKind::kMissing;
}

// Runs a database tool to its end where it is installed; a missing tool
// leaves the session to find the files on its own.
void RunTool(const std::vector<std::string>& argv) {
  std::optional<Process> tool = Process::Start(argv);
  if (tool) tool->Wait(INFINITE);
}

void RefreshDatabases(const std::string& data_home) {
  RunTool({"update-mime-database", data_home + "/mime"});
  RunTool({"update-desktop-database", data_home + "/applications"});
}

}  // namespace

std::string AutostartFolder() {
  const std::string config = XdgFolder("XDG_CONFIG_HOME", ".config");
  return config.empty() ? config : config + "/autostart";
}

std::string DataHomeFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string DesktopExecValue(const std::vector<std::string>& argv, const std::string& field_code) {
  std::string exec;
  for (const std::string& arg : argv) {
    std::string quoted;
    const bool quote = arg.empty() || arg.find_first_of(kReserved) != std::string::npos;
    for (const char c : arg) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string();
      if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
      quoted += c;
      if (c == '%') quoted += '%';
    }
    if (!exec.empty()) exec += ' ';
    exec += quote ? '"' + quoted + '"' : quoted;
  }
  if (exec.empty()) return exec;
  if (!field_code.empty()) exec += ' ' + field_code;
  // The value is a string of the file format, where a backslash is escaped
  // once more.
  std::string value;
  for (const char c : exec) {
    value += c;
    if (c == '\\') value += '\\';
  }
  return value;
}

bool WriteAutostartEntry(const std::string& file_name, const std::string& name,
                         const std::vector<std::string>& argv) {
  const std::string exec = DesktopExecValue(argv);
  if (exec.empty() || !PlainValue(name)) return false;
  return WriteEntry(AutostartFolder(), file_name,
                    "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=" + exec +
                        "\nNoDisplay=true\nTerminal=false\n");
}

bool RemoveAutostartEntry(const std::string& file_name) {
  return RemoveEntry(AutostartFolder(), file_name);
}

bool RegisterDesktopFileType(const DesktopFileType& type, const std::vector<std::string>& argv) {
  const std::string data_home = DataHomeFolder();
  const std::string exec = DesktopExecValue(argv, "%f");
  if (data_home.empty() || exec.empty() || !PlainValue(type.app_name) ||
      !PlainValue(type.mime_type)) {
    return false;
  }
  const std::string package =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" +
      HtmlEscape(type.mime_type) +
      "\">\n"
      "    <comment>" +
      HtmlEscape(type.comment) +
      "</comment>\n"
      "    <glob pattern=\"" +
      HtmlEscape(type.pattern) +
      "\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  const std::string entry = "[Desktop Entry]\nType=Application\nName=" + type.app_name +
                            "\nExec=" + exec + "\nMimeType=" + type.mime_type +
                            ";\nNoDisplay=true\nTerminal=false\n";
  const bool written = WriteEntry(data_home + "/mime/packages", type.id + ".xml", package) &&
                       WriteEntry(data_home + "/applications", type.id + ".desktop", entry);
  RefreshDatabases(data_home);
  return written;
}

bool RemoveDesktopFileType(const std::string& id) {
  const std::string data_home = DataHomeFolder();
  if (data_home.empty()) return true;
  // A database is refreshed only when its file was there: removing nothing
  // leaves the folders as they were.
  const std::string package = data_home + "/mime/packages/" + id + ".xml";
  const std::string entry = data_home + "/applications/" + id + ".desktop";
  const bool had_package = StatPath(package) != PathKind::kMissing;
  const bool had_entry = StatPath(entry) != PathKind::kMissing;
  // Both are removed, whether or not the first goes.
  const bool package_gone = RemoveEntry(data_home + "/mime/packages", id + ".xml");
  const bool entry_gone = RemoveEntry(data_home + "/applications", id + ".desktop");
  // A database folder made for the product alone holds, once its entry is
  // gone, only what the tool generated: it goes instead of being
  // regenerated empty.
  const std::string mime = data_home + "/mime";
  if (MadeFolder(mime) && ListFolder(mime + "/packages").empty()) {
    RemoveTree(mime);
  } else if (had_package) {
    RunTool({"update-mime-database", mime});
  }
  const std::string applications = data_home + "/applications";
  const std::vector<std::string> left = ListFolder(applications);
  if (MadeFolder(applications) &&
      (left.empty() || left == std::vector<std::string>{kDesktopCache})) {
    RemoveListedFiles(applications, {kDesktopCache});
  } else if (had_entry) {
    RunTool({"update-desktop-database", applications});
  }
  return package_gone && entry_gone;
}

bool WriteProductDesktopEntries(const std::string& app_path) {
  const bool log_on =
      WriteAutostartEntry(kStartupAutostartFile, "Lumora Trovix", {app_path + "/TIV_STARTUP"});
  return WriteRequestFileType(app_path + "/TIV_RUN") && log_on;
}

bool WriteRequestFileType(const std::string& launcher_path) {
  const DesktopFileType request{kRequestTypeId, kRequestTypeMime, "Lumora Trovix request",
                                "*.trovix", "Lumora Trovix"};
  return RegisterDesktopFileType(request, {launcher_path});
}

bool RemoveProductDesktopEntries() {
  bool gone = RemoveAutostartEntry(kRunOnceAutostartFile);
  gone &= RemoveDesktopFileType(kRequestTypeId);
  return gone;
}

}  // namespace lumora
