// The Find extension's object; see CShellExtension.h.
#include "startup/shellext/CShellExtension.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/controls/message_box.h"
#include "platform/kernel/shared_library.h"
#include "platform/settings/registry.h"
#include "startup/shellext/live_objects.h"

namespace {

constexpr char kRootKey[] = "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\";
constexpr DWORD kBasePathMax = 255;

// A string value of the open key that fits `max` bytes; nullopt otherwise.
std::optional<std::string> ReadValue(HKEY key, const char* name, DWORD max) {
  char buffer[1024] = {};
  DWORD type = 0, size = max;
  if (RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
          ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return std::nullopt;
  }
  return std::string(buffer, strnlen(buffer, size));
}

// Starts the product and shows the bar through the application library.
void StartAndShow(const std::string& app_path) {
  if (app_path.empty()) return;
  auto library = lumora::SharedLibrary::Open(app_path + "/libTivLib.so");
  if (!library) return;
  auto start_procs = library->Function<int (*)(const char*)>("start_procs");
  auto show_zb = library->Function<int (*)()>("show_ZB");
  auto start_zb = library->Function<int (*)()>("start_ZB");
  if (start_procs == nullptr || show_zb == nullptr || start_zb == nullptr) return;
  start_procs(nullptr);
  if (show_zb() == 0) start_zb();
}

}  // namespace

CShellExtension::CShellExtension() { ++g_live_extensions; }
CShellExtension::~CShellExtension() { --g_live_extensions; }

HRESULT CShellExtension::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IContextMenu) {
    *object = static_cast<IContextMenu*>(this);
  } else if (iid == IID_IShellExtInit) {
    *object = static_cast<IShellExtInit*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG CShellExtension::AddRef() { return ++refs_; }

ULONG CShellExtension::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT CShellExtension::Initialize(const ITEMIDLIST*, IDataObject* data, HKEY__*) {
  if (data == nullptr) return E_FAIL;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium;
  if (FAILED(data->GetData(&format, &medium))) return E_FAIL;
  HRESULT hr = E_FAIL;
  if (DragQueryFile(medium.hGlobal, 0xFFFFFFFFu, nullptr, 0) == 1) {
    DragQueryFile(medium.hGlobal, 0, file_, sizeof(file_));
    hr = S_OK;
  }
  ReleaseStgMedium(&medium);
  return hr;
}

HRESULT CShellExtension::QueryContextMenu(HMENU_EXT, UINT, UINT, UINT, UINT) {
  // The browser takes a Find extension's menu text from its registration.
  return 1;
}

HRESULT CShellExtension::GetCommandString(uintptr_t, UINT flags, UINT*, char* name, UINT size) {
  if (flags != GCS_VERBA) return E_INVALIDARG;
  if (name != nullptr && size > 0) {
    const size_t n = std::min<size_t>(strlen(kShellmateHelpText), size - 1);
    memcpy(name, kShellmateHelpText, n);
    name[n] = '\0';
  }
  return S_OK;
}

HRESULT CShellExtension::InvokeCommand(CMINVOKECOMMANDINFO*) {
  std::string root_key(kRootKey);
  root_key.pop_back();
  HKEY key = nullptr;
  std::optional<std::string> base, app;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, root_key.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    base = ReadValue(key, "BasePath", kBasePathMax);
    app = ReadValue(key, "AppPath", 1024);
    RegCloseKey(key);
    if (!base || base->empty()) {
      MessageBox(0,
                 "Error - Unable to determine the installation location of Trovix from the "
                 "registry",
                 "Lumora Trovix Explorer Extension", MB_OK);
    }
  }
  if (!base || base->empty()) {
    const std::string text =
        "Trovix error: Registry key " + std::string(kRootKey) + "\\BasePath not found";
    MessageBox(0, text.c_str(), "Lumora Trovix Shell Extension", MB_OK);
    return kUnknownLocation;
  }
  StartAndShow(app.value_or(""));
  return S_OK;
}
