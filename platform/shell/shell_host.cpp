// The Find menu of the file browser; see shell_host.h.
#include "platform/shell/shell_host.h"

#include <mutex>

#include "platform/files/fs.h"
#include "platform/hex_digit.h"
#include "platform/kernel/shared_library.h"
#include "platform/settings/registry.h"
#include "platform/shell/shell_ext.h"

namespace lumora {

namespace {

using GetClassObjectFn = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFn = HRESULT (*)();

std::optional<std::string> DefaultValue(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKeyEx(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return std::nullopt;
  char buffer[1024] = {};
  DWORD type = 0, size = sizeof(buffer) - 1;
  const LONG rc = RegQueryValueEx(h, "", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
  RegCloseKey(h);
  if (rc != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
  return std::string(buffer);
}

bool ReadHex(const std::string& t, size_t at, int digits, uint64_t* out) {
  *out = 0;
  for (int i = 0; i < digits; ++i) {
    const int v = HexDigitValue(t[at + i]);
    if (v < 0) return false;
    *out = *out << 4 | static_cast<uint64_t>(v);
  }
  return true;
}

// Libraries that did not agree to be unloaded stay loaded for the process.
std::mutex kept_mutex;
std::vector<SharedLibrary>* kept = new std::vector<SharedLibrary>;  // guarded by kept_mutex

}  // namespace

std::optional<GUID> ParseGuid(const std::string& text) {
  std::string t = text;
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') {
    return std::nullopt;
  }
  GUID g{};
  uint64_t v = 0;
  if (!ReadHex(t, 0, 8, &v)) return std::nullopt;
  g.Data1 = static_cast<uint32_t>(v);
  if (!ReadHex(t, 9, 4, &v)) return std::nullopt;
  g.Data2 = static_cast<uint16_t>(v);
  if (!ReadHex(t, 14, 4, &v)) return std::nullopt;
  g.Data3 = static_cast<uint16_t>(v);
  static constexpr size_t kByteAt[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i) {
    if (!ReadHex(t, kByteAt[i], 2, &v)) return std::nullopt;
    g.Data4[i] = static_cast<uint8_t>(v);
  }
  return g;
}

std::vector<FindEntry> FindMenuEntries() {
  std::vector<FindEntry> entries;
  HKEY statics = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kFindExtensionsKey, 0, KEY_READ, &statics) !=
      ERROR_SUCCESS) {
    return entries;
  }
  char name[256];
  for (DWORD i = 0; RegEnumKey(statics, i, name, sizeof(name)) == ERROR_SUCCESS; ++i) {
    const std::string key = std::string(kFindExtensionsKey) + "\\" + name;
    const auto clsid_text = DefaultValue(HKEY_LOCAL_MACHINE, key);
    const auto clsid = clsid_text ? ParseGuid(*clsid_text) : std::nullopt;
    if (!clsid) continue;
    std::string braced = *clsid_text;
    if (braced.front() != '{') braced = "{" + braced + "}";
    const auto library = DefaultValue(HKEY_CLASSES_ROOT, "CLSID\\" + braced + "\\InprocServer32");
    if (!library) continue;
    entries.push_back(FindEntry{name, DefaultValue(HKEY_LOCAL_MACHINE, key + "\\0").value_or(""),
                                *clsid, *library});
  }
  RegCloseKey(statics);
  return entries;
}

HRESULT ChooseFindEntry(const std::string& install_folder, const std::string& menu_text,
                        const std::vector<std::string>& selection) {
  std::optional<FindEntry> entry;
  for (FindEntry& e : FindMenuEntries()) {
    if (e.menu_text == menu_text) {
      entry = std::move(e);
      break;
    }
  }
  if (!entry || install_folder.empty() || install_folder[0] != '/' ||
      FolderOf(entry->library) != install_folder) {
    return E_FAIL;
  }
  std::optional<SharedLibrary> library = SharedLibrary::Open(entry->library);
  if (!library) return E_FAIL;
  auto get_class = library->Function<GetClassObjectFn>("DllGetClassObject");
  auto can_unload = library->Function<CanUnloadNowFn>("DllCanUnloadNow");
  if (get_class == nullptr || can_unload == nullptr) return E_FAIL;

  HRESULT result = E_FAIL;
  IClassFactory* factory = nullptr;
  if (SUCCEEDED(get_class(entry->clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
    IShellExtInit* init = nullptr;
    const HRESULT made =
        factory->CreateInstance(nullptr, IID_IShellExtInit, reinterpret_cast<void**>(&init));
    factory->Release();
    if (SUCCEEDED(made)) {
      IDataObject* data = CreateHDropDataObject(selection);
      IContextMenu* menu = nullptr;
      if (data != nullptr && SUCCEEDED(init->Initialize(nullptr, data, nullptr)) &&
          SUCCEEDED(init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu)))) {
        if (SUCCEEDED(menu->QueryContextMenu(0, 0, 1, 0x7FFF, 0))) {
          CMINVOKECOMMANDINFO info;
          result = menu->InvokeCommand(&info);
        }
        menu->Release();
      }
      if (data != nullptr) data->Release();
      init->Release();
    }
  }
  if (can_unload() != S_OK) {
    std::lock_guard<std::mutex> lock(kept_mutex);
    kept->push_back(std::move(*library));
  }
  return result;
}

}  // namespace lumora
