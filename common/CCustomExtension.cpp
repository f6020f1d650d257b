// The converter plug-in host: loading, extension registration, owner
// settling and conversion into private temporary files.
#include "common/CCustomExtension.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

#include "common/CCustomExtDlg.h"
#include "common/messages.h"
#include "common/reg_helpers.h"
#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/settings/registry.h"

namespace {

constexpr int kMessageNewLibrary = tiv_cmn::kMsgNewLibrary;
constexpr int kMessageSeveralLibraries = tiv_cmn::kMsgSeveralLibraries;
constexpr char kPluginSuffix[] = ".so";
const std::string kIndexedExtensionsKey = std::string(kAgentsKey) + "\\File\\IndexedExtensions";

std::mutex g_chooser_mu;
CCustomExtension::OwnerChooser g_chooser;  // guarded by g_chooser_mu

bool SameName(const std::string& a, const std::string& b) { return Upper(a) == Upper(b); }

bool DeleteValue(const std::string& key, const std::string& name) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_ALL_ACCESS, &handle) != ERROR_SUCCESS) {
    return false;
  }
  const bool ok = RegDeleteValue(handle, name.c_str()) == ERROR_SUCCESS;
  RegCloseKey(handle);
  return ok;
}

}  // namespace

#define HOST_LOG(...)                                           \
  do {                                                          \
    if (log_ != nullptr) log_(__FILE__, __LINE__, __VA_ARGS__); \
  } while (0)

void CCustomExtension::SetOwnerChooser(OwnerChooser chooser) {
  std::lock_guard<std::mutex> lock(g_chooser_mu);
  g_chooser = std::move(chooser);
}

void CCustomExtension::Initialise(const std::string& agent_key, LogProc log) {
  log_ = log;
  const size_t slash = agent_key.rfind('\\');
  const std::string parent =
      slash == std::string::npos ? std::string() : agent_key.substr(0, slash + 1);
  owners_key_ = parent + "File\\CustomExtensions";
  if (!FindConverters()) return;
  for (auto& [extension, list] : extensions_) {
    if (list.size() > 1) ResolveConflict(extension, list);
  }
}

bool CCustomExtension::FindConverters() {
  CString base;
  if (!GetRegValue(kProductRoot, "BasePath", base) || base.IsEmpty()) return true;
  temp_folder_ = base.str() + "/other";
  custom_folder_ = base.str() + "/lmbin/Custom";
  const auto folder = lumora::StatFile(custom_folder_);
  if (!folder || folder->kind != lumora::EntryKind::kDirectory) return false;
  // Code is loaded from here: a folder that others can write is refused.
  if (!lumora::IsPrivateToUser(custom_folder_)) {
    HOST_LOG("CCustomExtension: %s is writable by others; no converter loaded",
             custom_folder_.c_str());
    return false;
  }
  std::vector<lumora::DirEntry> entries;
  if (lumora::ListDirectory(custom_folder_, &entries) != 0) return false;
  bool any = false;
  for (const lumora::DirEntry& entry : entries) {
    const std::string& name = entry.name;
    if (entry.kind != lumora::EntryKind::kFile || name.size() <= sizeof kPluginSuffix - 1 ||
        name.compare(name.size() - (sizeof kPluginSuffix - 1), std::string::npos, kPluginSuffix) !=
            0) {
      continue;
    }
    any = true;
    const std::string path = custom_folder_ + "/" + name;
    if (!lumora::IsPrivateToUser(path)) {
      HOST_LOG("CCustomExtension: %s is writable by others; skipped", path.c_str());
      continue;
    }
    std::string error;
    auto library = lumora::SharedLibrary::Open(path, &error);
    if (!library) {
      HOST_LOG("CCustomExtension: cannot load %s: %s", path.c_str(), error.c_str());
      continue;
    }
    if (!LoadConverter(std::move(*library), Upper(name))) return false;
  }
  return any;
}

bool CCustomExtension::LoadConverter(lumora::SharedLibrary module, const std::string& name) {
  auto supported = module.Function<ExtensionsSupportedProc>("ExtensionsSupported");
  auto convert = module.Function<ConvertToTextProc>("ConvertToText");
  if (supported == nullptr || convert == nullptr) {
    HOST_LOG("CCustomExtension: %s lacks the converter exports", name.c_str());
    return false;
  }
  auto convert_open = module.Function<ConvertOpenFileToTextProc>("ConvertOpenFileToText");
  converters_.push_back(std::make_unique<CustomConverter>(
      CustomConverter{name, std::move(module), supported, convert, convert_open}));
  CustomConverter* converter = converters_.back().get();
  const char* offered = supported();
  const std::string text = Upper(offered != nullptr ? offered : "");
  bool ok = true;
  size_t start = 0;
  for (;;) {
    const size_t semicolon = text.find(';', start);
    const std::string piece = text.substr(start, semicolon - start);
    if (!piece.empty() && !ProcessExtension(piece, converter)) ok = false;
    if (semicolon == std::string::npos) break;
    start = semicolon + 1;
  }
  if (!ok) {
    for (auto& [extension, list] : extensions_) {
      list.erase(std::remove(list.begin(), list.end(), converter), list.end());
    }
    converters_.pop_back();
  }
  return ok;
}

bool CCustomExtension::ProcessExtension(const std::string& extension, CustomConverter* converter) {
  auto it = extensions_.find(extension);
  if (it == extensions_.end()) {
    bool known = false;
    for (const NamedValue& value : ListValues(kIndexedExtensionsKey)) {
      if (SameName(value.name, extension)) known = true;
    }
    if (!known && !SetRegValue(kIndexedExtensionsKey.c_str(), extension.c_str(), 1u)) {
      HOST_LOG(
          "CCustomExtension::ProcessExtension failed trying to create new IndexedExtensions "
          "entry for %s",
          extension.c_str());
    }
    it = extensions_.emplace(extension, std::vector<CustomConverter*>()).first;
  }
  it->second.push_back(converter);
  return true;
}

void CCustomExtension::ResolveConflict(const std::string& extension,
                                       std::vector<CustomConverter*>& list) {
  const std::string key = owners_key_ + "\\" + extension;
  HKEY handle = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    HOST_LOG("Failed to resolve custom dll conflict for %s files", extension.c_str());
    return;
  }
  RegCloseKey(handle);
  const std::vector<NamedValue> values = ListValues(key);
  std::string owner;
  for (const NamedValue& value : values) {
    if (value.Dword() != 0) owner = value.name;
  }
  if (owner.empty()) return AskOwner(kMessageSeveralLibraries, extension, list);
  for (const CustomConverter* converter : list) {
    const bool known = std::any_of(values.begin(), values.end(), [&](const NamedValue& v) {
      return SameName(v.name, converter->name);
    });
    if (!known) return AskOwner(kMessageNewLibrary, extension, list);
  }
  bool owner_gone = false;
  for (const NamedValue& value : values) {
    const bool present = std::any_of(list.begin(), list.end(), [&](const CustomConverter* c) {
      return SameName(value.name, c->name);
    });
    if (present) continue;
    DeleteValue(key, value.name);
    if (value.Dword() != 0) owner_gone = true;
  }
  if (owner_gone) return AskOwner(kMessageSeveralLibraries, extension, list);
  SetOwner(owner, extension, list);
}

void CCustomExtension::AskOwner(int message, const std::string& extension,
                                std::vector<CustomConverter*>& list) {
  std::string text = tiv_cmn::CommonString(static_cast<unsigned>(message));
  const size_t mark = text.find("%1");
  if (mark != std::string::npos) text.replace(mark, 2, extension);
  std::vector<std::string> names;
  for (const CustomConverter* converter : list) names.push_back(converter->name);
  std::sort(names.begin(), names.end());
  OwnerChooser chooser;
  {
    std::lock_guard<std::mutex> lock(g_chooser_mu);
    chooser = g_chooser;
  }
  std::string choice;
  if (chooser) {
    choice = chooser(text, names);
  } else {
    CCustomExtDlg dlg(text, names);
    dlg.DoModal();
    choice = dlg.Choice();
  }
  SetOwner(choice, extension, list);
}

void CCustomExtension::SetOwner(const std::string& owner, const std::string& extension,
                                std::vector<CustomConverter*>& list) {
  const std::string key = owners_key_ + "\\" + extension;
  for (const CustomConverter* converter : list) {
    SetRegValue(key.c_str(), converter->name.c_str(), converter->name == owner ? 1u : 0u);
  }
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const CustomConverter* c) { return c->name != owner; }),
             list.end());
}

bool CCustomExtension::HasConverter(const std::string& extension) const {
  return extensions_.count(Upper(extension)) != 0;
}

std::optional<std::string> CCustomExtension::CreateTextVersion(const std::string& extension,
                                                               const std::string& path,
                                                               int source_fd, bool* failed) {
  if (failed != nullptr) *failed = false;
  const auto it = extensions_.find(Upper(extension));
  if (it == extensions_.end() || it->second.empty()) return std::nullopt;
  if (!lumora::MakeDirs(temp_folder_) || !lumora::IsPrivateToUser(temp_folder_)) {
    HOST_LOG("CreateTextVersion failed to create temp file with error %u", 5u);
    return std::nullopt;
  }
  auto temp = lumora::MakeTempFile(temp_folder_, "tivtemp");
  if (!temp) {
    HOST_LOG("CreateTextVersion failed to create temp file with error %u",
             static_cast<unsigned>(errno));
    return std::nullopt;
  }
  const CustomConverter& converter = *it->second.front();
  int converted;
  if (source_fd >= 0 && converter.convertOpenFileToText != nullptr) {
    converted = converter.convertOpenFileToText(path.c_str(), source_fd, temp->fd.get());
  } else {
    converted = converter.convertToText(path.c_str(), temp->fd.get());
    // Read by name: the text stands only for the file opened, which the
    // name must still lead to.
    if (converted > 0 && source_fd >= 0 && !lumora::SameOpenFile(path, source_fd)) {
      HOST_LOG("CreateTextVersion: %s changed under the conversion", path.c_str());
      converted = -1;
    }
  }
  temp->fd.reset();
  if (converted > 0) return temp->path;
  lumora::RemoveOwnFile(temp->path);
  if (converted < 0 && failed != nullptr) *failed = true;
  return std::nullopt;
}
