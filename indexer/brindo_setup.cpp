// Setting up a first run (see brindo_setup.h).
#include "indexer/brindo_setup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "common/reg_helpers.h"
#include "indexer/indexer_settings.h"
#include "platform/files/dir_walk.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFile.h"
#include "platform/settings/registry.h"
#include "platform/shell/desktop_entries.h"
#include "platform/shell/profile_ini.h"

namespace brindo {

namespace {

const std::string kFileAgentKey = std::string(kAgentsKey) + "\\File";
const std::string kRootsKey = kFileAgentKey + "\\Roots";
const std::string kExtensionsKey = kFileAgentKey + "\\IndexedExtensions";
constexpr char kFileAgentLibrary[] = "TIV_FILE.so";
constexpr char kFileAgentName[] = "Files";
// Agent types 0 to 8 belong to the product's agents (0 the file agent);
// NextType hands out the types after them.
constexpr uint32_t kFileAgentType = 0;
constexpr uint32_t kFirstFreeType = 9;
const char* const kBaseFolders[] = {"logs", "other", "lmbin", "sys", "cd"};
// The converter plug-ins the install folder holds, and where the file
// agent's host loads them from.
const char* const kConverterPlugins[] = {"TIV_PDF.so"};
constexpr char kCustomFolder[] = "/lmbin/Custom";
// No plug-in comes near this; a larger file is not ours.
constexpr size_t kMaxPluginBytes = 256u << 20;

const std::string kPropertyPagesKey = std::string(kProductRoot) + "\\Property Pages";
// The options sheet's own pages: the tab order of a setup without
// plug-ins.
constexpr char kIndexerTabOrder[] = "APropIdx1;APropIdx2";
// The shipped options-page plug-ins, by library name in the install folder,
// and the class names of the pages each hands out, in tab order.
struct PagePlugin {
  const char* value_name;
  const char* library;
  std::vector<const char*> pages;
};
const PagePlugin kPagePlugins[] = {
    {"Dispatcher", "libDispatcher.so", {"AProxyPropertyPage", "ASearchPropertyPage"}},
    {"TIV_ZB", "libTIV_ZB.so", {"AZBPropertyPage"}},
};

// Copies `from` to `to` through a new file of mode 0600 beside it, synced
// and renamed into place, so that a host loading `to` sees the old file or
// the new one. The temporary name does not end in ".so": no host loads it.
bool CopyIntoPlace(const std::string& from, const std::string& to) {
  std::string bytes;
  try {
    CFile in(from.c_str(), CFile::modeRead | CFile::shareDenyNone);
    const uint64_t length = in.GetLength();
    if (length > kMaxPluginBytes) return false;
    bytes.resize(static_cast<size_t>(length));
    if (in.Read(bytes.data(), static_cast<UINT>(length)) != length) return false;
  } catch (const CException&) {
    return false;
  }
  const std::string folder = std::filesystem::path(to).parent_path().string();
  auto temp = lumora::MakeTempFile(folder, std::filesystem::path(to).filename().string() + ".");
  if (!temp) return false;
  temp->fd.reset();
  bool ok = true;
  try {
    CFile out(temp->path.c_str(), CFile::modeWrite);
    out.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    out.Flush();
    out.Close();
  } catch (const CException&) {
    ok = false;
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(temp->path, to, ec);
  if (!ok || ec) {
    lumora::RemoveOwnFile(temp->path);
    return false;
  }
  try {
    CFile(folder.c_str(), CFile::modeRead).Flush();
  } catch (const CException&) {
    return false;
  }
  return true;
}

// Copies the install folder's converter plug-ins into the data folder's
// Custom folder: the folder 0700, each file the user's own (0600), written
// under a temporary name and renamed, since the host loads code only from a
// folder and files that nobody else can write. A plug-in that the install
// lacks is skipped.
bool InstallConverterPlugins(const std::string& app_path, const std::string& base) {
  const std::string custom = base + kCustomFolder;
  if (!lumora::MakeDirs(custom)) return false;
  std::error_code ec;
  std::filesystem::permissions(custom, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ec);
  if (ec) return false;
  bool ok = true;
  for (const char* name : kConverterPlugins) {
    const std::string from = app_path + "/" + name;
    if (lumora::StatPath(from) != lumora::PathKind::kFile) continue;
    ok &= CopyIntoPlace(from, custom + "/" + name);
  }
  return ok;
}

// The mail-file agent's four programs.
struct MailAgent {
  const char* subkey;
  uint32_t type;
  const char* name;
};
const MailAgent kMailAgents[] = {{"MHEudora", 3, "Eudora Mail"},
                                 {"MHNetscape", 4, "Netscape Mail"},
                                 {"MHInternet", 5, "Outlook Express/Internet Mail"},
                                 {"MHPegasus", 6, "Pegasus Mail"}};
constexpr char kMailAgentLibrary[] = "TIV_MHMAIL.so";
constexpr char kNetscapeKey[] = "MHNetscape";

std::string ProfileValue(const std::string& file, const std::string& section, const char* key) {
  char buffer[4096];
  const DWORD n =
      GetPrivateProfileString(section.c_str(), key, "", buffer, sizeof buffer, file.c_str());
  return std::string(buffer, n);
}

// The folder of an executable `name` on PATH; "" when there is none.
std::string ProgramFolderOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::string();
  const std::string dirs = path;
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/' &&
        lumora::StatPath(dir + "/" + name) == lumora::PathKind::kFile) {
      return lumora::RealPath(dir);
    }
    start = end + 1;
  }
  return std::string();
}

const std::string kMapiKey = std::string(kAgentsKey) + "\\MAPI";
constexpr char kMapiLibrary[] = "TIV_MAPI.so";
constexpr uint32_t kMapiType = 1;
constexpr char kMailProfilesKey[] = "Software\\Mail Profiles";
constexpr char kMapiProfile[] = "Default";
constexpr char kMapiStore[] = "Mail";

bool SetUserText(HKEY key, const char* name, const std::string& value) {
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

bool SetUserDword(HKEY key, const char* name, DWORD value) {
  return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value) == ERROR_SUCCESS;
}

// The Maildir profile of the MAPI layer: "Default" with the one store
// "Mail" at `maildir`.
bool WriteMaildirProfile(const std::string& maildir) {
  const std::string profile = std::string(kMailProfilesKey) + "\\" + kMapiProfile;
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, (profile + "\\Stores\\" + kMapiStore).c_str(), 0, nullptr,
                     0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool ok = SetUserText(key, "Path", maildir);
  ok &= SetUserText(key, "DisplayName", kMapiStore);
  ok &= SetUserDword(key, "Default", 1);
  RegCloseKey(key);
  if (RegCreateKeyEx(HKEY_CURRENT_USER, profile.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                     &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  ok &= SetUserDword(key, "Default", 1);
  RegCloseKey(key);
  return ok;
}

// Registers the MAPI agent over `maildir` ("" : none, switched off).
bool SetUpMapi(const std::string& maildir) {
  const std::string& key = kMapiKey;
  bool ok = SetRegValue(key.c_str(), "DLL", CString(kMapiLibrary)) == 1;
  ok &= SetRegValue(key.c_str(), "Type", kMapiType) == 1;
  ok &= SetRegValue(key.c_str(), "SafeMode", 1u) == 1;
  ok &= SetRegValue(key.c_str(), "Enable", maildir.empty() ? 0u : 1u) == 1;
  ok &= SetRegValue((key + "\\Roots\\MSExchange").c_str(), "Path", CString("")) == 1;
  uint32_t value = 0;
  for (const char* option : {"Public", "IPPS"}) {
    if (!GetRegValue(key.c_str(), option, &value)) ok &= SetRegValue(key.c_str(), option, 0u) == 1;
  }
  if (maildir.empty()) return ok;
  const std::string state_key = key + "\\Profiles\\" + kMapiProfile;
  if (!GetRegValue(state_key.c_str(), "State", &value)) {
    ok &= SetRegValue(state_key.c_str(), "State", 1u) == 1;
  }
  return ok && WriteMaildirProfile(maildir);
}

// Registers the four mail agents and sets the Netscape kind's store, and
// the MAPI agent; false when a setting cannot be written. *stores receives
// the folders that an enabled mail agent reads.
bool SetUpMail(const MailChoice& mail, std::vector<std::string>* stores, std::string* error) {
  std::string mail_path;
  std::string maildir;
  if (mail.kind != MailChoice::kNone) {
    // A folder named for one kind of store leaves the other kind to be
    // found as usual.
    bool named_maildir = false;
    if (mail.kind == MailChoice::kFolder) {
      if (lumora::StatPath(mail.folder) != lumora::PathKind::kDirectory) {
        *error = "not a folder: " + mail.folder;
        return false;
      }
      named_maildir = IsMaildir(mail.folder);
      (named_maildir ? maildir : mail_path) = lumora::RealPath(mail.folder);
    }
    if (mail_path.empty() && !mail.home.empty()) mail_path = ThunderbirdMailFolder(mail.home);
    const std::string found = !mail.maildir.empty() ? mail.maildir
                              : !mail.home.empty()  ? mail.home + "/Maildir"
                                                    : std::string();
    if (!named_maildir && !found.empty() && IsMaildir(found)) maildir = lumora::RealPath(found);
  }
  bool ok = true;
  for (const MailAgent& a : kMailAgents) {
    const std::string key = std::string(kAgentsKey) + "\\" + a.subkey;
    const bool store = a.subkey == std::string(kNetscapeKey) && !mail_path.empty();
    ok &= SetRegValue(key.c_str(), "DLL", CString(kMailAgentLibrary)) == 1;
    ok &= SetRegValue(key.c_str(), "Type", a.type) == 1;
    ok &= SetRegValue(key.c_str(), "Name", CString(a.name)) == 1;
    ok &= SetRegValue(key.c_str(), "SafeMode", 1u) == 1;
    ok &= SetRegValue(key.c_str(), "Enable", store ? 1u : 0u) == 1;
    ok &= SetRegValue((key + "\\Roots\\0").c_str(), "Path", CString("")) == 1;
    if (store) {
      ok &= SetRegValue(key.c_str(), "MailPath", CString(mail_path)) == 1;
      // Neither kind of folder keeps an extension on its mailboxes, and a
      // mailbox copied in or repaired has no summary file beside it until
      // the mail program opens it: every file without an extension is a
      // mailbox.
      ok &= SetRegValue(key.c_str(), "CtrlFileExt", CString("")) == 1;
      ok &= SetRegValue(key.c_str(), "ExePath", CString(ProgramFolderOnPath("thunderbird"))) == 1;
    }
  }
  ok &= SetUpMapi(maildir);
  if (!ok) *error = "the settings could not be written";
  for (const std::string& store : {mail_path, maildir}) {
    if (!store.empty()) stores->push_back(store);
  }
  return ok;
}

}  // namespace

bool IsMaildir(const std::string& folder) {
  for (const char* sub : {"cur", "new", "tmp"}) {
    if (lumora::StatPath(folder + "/" + sub) != lumora::PathKind::kDirectory) return false;
  }
  return true;
}

std::string ThunderbirdMailFolder(const std::string& home) {
  const std::string base = home + "/.thunderbird";
  const std::string ini = base + "/profiles.ini";
  std::string profile;
  bool relative = true;
  const std::vector<std::string> sections = lumora::ProfileSections(ini);
  // The install's default profile, else Default=1, else the first.
  for (const std::string& s : sections) {
    if (profile.empty() && s.compare(0, 7, "Install") == 0) {
      profile = ProfileValue(ini, s, "Default");
      relative = profile.empty() || profile[0] != '/';
    }
  }
  if (profile.empty()) {
    std::string first;
    for (const std::string& s : sections) {
      if (s.compare(0, 7, "Profile") != 0) continue;
      const std::string path = ProfileValue(ini, s, "Path");
      if (path.empty()) continue;
      if (first.empty()) first = s;
      if (profile.empty() && ProfileValue(ini, s, "Default") == "1") profile = s;
    }
    if (profile.empty()) profile = first;
    if (profile.empty()) return std::string();
    const std::string section = profile;
    profile = ProfileValue(ini, section, "Path");
    relative = ProfileValue(ini, section, "IsRelative") == "1" || profile[0] != '/';
  }
  if (profile.empty()) return std::string();
  const std::string mail = (relative ? base + "/" + profile : profile) + "/Mail";
  if (lumora::StatPath(mail) != lumora::PathKind::kDirectory) return std::string();
  return lumora::RealPath(mail);
}

namespace {

// The file browser's Find menu offers the product through libShellmate.so:
// its class id, library and menu text.
bool RegisterFindExtension(const std::string& app_path) {
  constexpr char kClsid[] = "{07830D31-A95E-11cf-A12A-AA000400F8ED}";
  constexpr char kEntry[] =
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FindExtensions\\Static\\"
      "LumoraSearch SoloEdition";
  const auto set = [](HKEY root, const std::string& key, const std::string& text) {
    HKEY h = nullptr;
    if (RegCreateKey(root, key.c_str(), &h) != ERROR_SUCCESS) return false;
    const bool ok = RegSetValueEx(h, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                  static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
    RegCloseKey(h);
    return ok;
  };
  return set(HKEY_CLASSES_ROOT, std::string("CLSID\\") + kClsid + "\\InprocServer32",
             app_path + "/libShellmate.so") &&
         set(HKEY_LOCAL_MACHINE, kEntry, kClsid) &&
         set(HKEY_LOCAL_MACHINE, std::string(kEntry) + "\\0", "Lumora Trovix");
}

// The names of the subkeys of `key` (HKEY_LOCAL_MACHINE), in name order.
std::vector<std::string> Subkeys(const std::string& key) {
  std::vector<std::string> names;
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return names;
  }
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    if (RegEnumKeyEx(handle, i, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    names.emplace_back(name, size);
  }
  RegCloseKey(handle);
  return names;
}

// A stored folder as the walk resolves it, upper-cased as the walk compares
// folders; "" for none.
std::string WalkedForm(const std::string& path) {
  if (path.empty()) return std::string();
  const std::string real = lumora::RealPath(path);
  return Upper(real.empty() ? path : real);
}

bool AtOrBelow(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.empty()) return false;
  if (folder == "/") return true;
  return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// Makes the file agent's roots the folders `roots` (real paths). A root
// whose folder is named again keeps its key and everything stored under it
// (its "Exclude" and "Partial" from the settings page among them); roots of
// folders no longer named go; a folder without a root gets a new one.
bool SetRoots(const std::vector<std::string>& roots) {
  std::vector<std::string> kept;  // folders that keep their root
  std::vector<std::string> used;  // key names left in place
  for (const std::string& name : Subkeys(kRootsKey)) {
    const std::string root_key = kRootsKey + "\\" + name;
    CString path;
    GetRegValue(root_key.c_str(), "Path", path);
    const std::string folder = WalkedForm(path.str());
    bool named = false;
    for (const std::string& r : roots) named |= !folder.empty() && WalkedForm(r) == folder;
    if (named && std::find(kept.begin(), kept.end(), folder) == kept.end()) {
      kept.push_back(folder);
      used.push_back(Upper(name));
    } else if (RegDeleteTree(HKEY_LOCAL_MACHINE, root_key.c_str()) != ERROR_SUCCESS) {
      return false;
    }
  }
  bool ok = true;
  size_t next = 1;
  for (const std::string& r : roots) {
    const std::string folder = WalkedForm(r);
    if (std::find(kept.begin(), kept.end(), folder) != kept.end()) continue;
    kept.push_back(folder);
    std::string name;
    do {
      char numbered[24];
      std::snprintf(numbered, sizeof(numbered), "r%zu", next++);
      name = numbered;
    } while (std::find(used.begin(), used.end(), Upper(name)) != used.end());
    used.push_back(Upper(name));
    ok &= SetRegValue((kRootsKey + "\\" + name).c_str(), "Path", CString(r)) == 1;
  }
  return ok;
}

// Leaves the folders that mail agents read out of every root of the file
// agent that holds them, as exclusions the file page shows and a person may
// take back; a folder excluded already is left as it stands.
bool ExcludeMailStores(const std::vector<std::string>& stores) {
  bool ok = true;
  for (const std::string& name : Subkeys(kRootsKey)) {
    const std::string root_key = kRootsKey + "\\" + name;
    const std::string exclude_key = root_key + "\\Exclude";
    CString path;
    GetRegValue(root_key.c_str(), "Path", path);
    const std::string folder = WalkedForm(path.str());
    for (const std::string& store : stores) {
      if (!AtOrBelow(WalkedForm(store), folder)) continue;
      const std::vector<NamedValue> values = ListValues(exclude_key);
      bool present = false;
      for (const NamedValue& v : values) {
        CString text;
        GetRegValue(exclude_key.c_str(), v.name.c_str(), text);
        std::string x = text.str();
        while (x.size() > 1 && x.back() == '/') x.pop_back();
        present |= AtOrBelow(WalkedForm(store), WalkedForm(x));
      }
      if (present) continue;
      // Value names are free; the page numbers its own from 0.
      size_t n = values.size();
      const auto taken = [&](const std::string& candidate) {
        for (const NamedValue& v : values) {
          if (Upper(v.name) == Upper(candidate)) return true;
        }
        return false;
      };
      while (taken(std::to_string(n))) ++n;
      ok &= SetRegValue(exclude_key.c_str(), std::to_string(n).c_str(), CString(store)) == 1;
      ok &= SetRegValue(root_key.c_str(), "Partial", 1u) == 1;
    }
  }
  return ok;
}

}  // namespace

bool RegisterPropertyPagePlugins() {
  bool ok = true;
  std::vector<std::string> registered;
  for (const NamedValue& value : ListValues(kPropertyPagesKey)) {
    registered.emplace_back(value.data.begin(),
                            std::find(value.data.begin(), value.data.end(), '\0'));
  }
  for (const PagePlugin& plugin : kPagePlugins) {
    if (std::find(registered.begin(), registered.end(), plugin.library) != registered.end()) {
      continue;
    }
    ok &= SetRegValue(kPropertyPagesKey.c_str(), plugin.value_name, CString(plugin.library)) == 1;
  }
  // Without a tab order the options sheet shows no page at all. The
  // indexer's pages alone are a setup's order, not a person's choice: it
  // gains the plug-in pages too.
  const std::string misc_key = kPropertyPagesKey + "\\Misc";
  CString tab_order;
  if (!GetRegValue(misc_key.c_str(), "TabOrder", tab_order) ||
      tab_order.str() == kIndexerTabOrder) {
    std::string order = kIndexerTabOrder;
    for (const PagePlugin& plugin : kPagePlugins) {
      for (const char* page : plugin.pages) order += std::string(";") + page;
    }
    ok &= SetRegValue(misc_key.c_str(), "TabOrder", CString(order)) == 1;
  }
  return ok;
}

// Plain text, HTML, RTF and office documents: what the converter recognises
// and extracts. With "IndexAll" on, these only preset the agent's list of
// file types.
const std::vector<std::string> kSetupExtensions = {
    "TXT",  "TEXT", "HTM",  "HTML", "RTF", "CSV",  "LOG",  "MD",  "DOC", "DOCX",
    "DOCM", "XLS",  "XLSX", "XLSM", "PPT", "PPTX", "PPTM", "ODT", "ODS", "ODP"};

int Setup(const std::vector<std::string>& folders, const std::string& app_path,
          std::string* error) {
  return Setup(folders, app_path, MailChoice{}, error);
}

int Setup(const std::vector<std::string>& folders, const std::string& app_path,
          const MailChoice& mail, std::string* error) {
  std::vector<std::string> roots;
  for (const std::string& folder : folders) {
    if (lumora::StatPath(folder) != lumora::PathKind::kDirectory) {
      *error = "not a folder: " + folder;
      return 1;
    }
    roots.push_back(lumora::RealPath(folder));
  }

  bool ok = true;
  const std::string base = lumora::DefaultDataDir();
  for (const char* sub : kBaseFolders) ok &= lumora::MakeDirs(base + "/" + sub);
  ok &= InstallConverterPlugins(app_path, base);
  ok &= SetRegValue(kProductRoot, "AppPath", CString(app_path)) == 1;
  ok &= SetRegValue(kProductRoot, "BasePath", CString(base)) == 1;
  ok &= SetRegValue(kProductRoot, "Language", CString("EN")) == 1;
  // The bar starts with the product unless its settings page turned it off.
  const std::string bar_key = std::string(kProductRoot) + "\\Zentabar";
  uint32_t start_bar = 0;
  if (GetRegValue(bar_key.c_str(), "cStartZentaBar", &start_bar) == 0) {
    ok &= SetRegValue(bar_key.c_str(), "cStartZentaBar", 1u) == 1;
  }
  // Find-similar asks for this many key words and phrases; nothing else
  // writes them, and without them it finds nothing.
  const std::pair<const char*, uint32_t> find_similar[] = {{"FindSimWords", 5u},
                                                           {"FindSimPhrases", 1u}};
  for (const auto& [name, number] : find_similar) {
    uint32_t present = 0;
    if (GetRegValue(bar_key.c_str(), name, &present) == 0) {
      ok &= SetRegValue(bar_key.c_str(), name, number) == 1;
    }
  }

  ok &= RegisterFindExtension(app_path);
  ok &= lumora::WriteProductDesktopEntries(app_path);

  ok &= RegisterPropertyPagePlugins();

  std::string index_dir = indexer::GetIndexDirectory();
  if (index_dir.empty()) {
    index_dir = lumora::DefaultIndexDir();
    indexer::SetIndexDirectoryValue(index_dir);
  }
  ok &= lumora::MakeDirs(index_dir);
  // The getters write the defaults of missing speeds and of the question.
  indexer::GetUpdateSpeed();
  indexer::GetRebuildSpeed();
  indexer::GetShowIndexSpeedDialog();

  uint32_t value = 0;
  if (!GetRegValue(kAgentsKey, "NextType", &value)) {
    ok &= SetRegValue(kAgentsKey, "NextType", kFirstFreeType) == 1;
  }
  const std::string key = kFileAgentKey;
  // The file agent's type is the one the search tree's "File" spaces
  // select; an existing one is kept, so the index stays valid.
  if (!GetRegValue(key.c_str(), "Type", &value)) {
    ok &= SetRegValue(key.c_str(), "Type", kFileAgentType) == 1;
  }
  ok &= SetRegValue(key.c_str(), "DLL", CString(kFileAgentLibrary)) == 1;
  ok &= SetRegValue(key.c_str(), "Enable", 1u) == 1;
  ok &= SetRegValue(key.c_str(), "SafeMode", 1u) == 1;
  ok &= SetRegValue(key.c_str(), "Name", CString(kFileAgentName)) == 1;
  // Every file is found by its name, and by its words when it holds text;
  // hidden files stay out. The file types are the first run's: later the
  // "File Types" dialog owns them, and what a person chose there stays.
  if (!GetRegValue(key.c_str(), "IndexAll", &value)) {
    ok &= SetRegValue(key.c_str(), "IndexAll", 1u) == 1;
  }

  ok &= SetRoots(roots);
  if (ListValues(kExtensionsKey).empty()) {
    for (const std::string& ext : kSetupExtensions) {
      ok &= SetRegValue(kExtensionsKey.c_str(), ext.c_str(), 1u) == 1;
    }
  }
  if (!ok) {
    *error = "the settings could not be written";
    return 1;
  }
  std::vector<std::string> stores;
  if (!SetUpMail(mail, &stores, error)) return 1;
  if (!ExcludeMailStores(stores)) {
    *error = "the settings could not be written";
    return 1;
  }
  return 0;
}

}  // namespace brindo
