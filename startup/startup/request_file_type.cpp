// Registration of the request-file type; see request_file_type.h.
#include "startup/startup/request_file_type.h"

#include <charconv>
#include <climits>
#include <cstring>

#include "platform/settings/registry.h"
#include "platform/shell/desktop_entries.h"
#include "platform/text_case.h"

namespace {

// Writes a value under `root`\`path`, making the key when missing.
void SetValue(HKEY root, const std::string& path, const char* name, DWORD type, const void* data,
              size_t size) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  RegCloseKey(key);
}

void SetText(HKEY root, const std::string& path, const char* name, const std::string& text) {
  SetValue(root, path, name, REG_SZ, text.c_str(), text.size() + 1);
}

bool StartsWith(const std::string& text, const char* prefix, bool fold_case) {
  const std::string_view head = std::string_view(text).substr(0, strlen(prefix));
  return fold_case ? lumora::AsciiEqualNoCase(head, prefix) : head == prefix;
}

// Adds "TYPE<n>" = the request type to the viewers unless one holds it.
void AddViewer() {
  constexpr char kViewers[] = "Software\\Netscape\\Netscape Navigator\\Viewers";
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kViewers, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  int next = 0;
  char name[256];
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof(name), type = 0, size = 0;
    if (RegEnumValue(key, i, name, &name_size, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      break;
    }
    const std::string value_name(name, name_size);
    if (!StartsWith(value_name, "TYPE", false)) continue;
    std::string data(size, '\0');
    name_size = sizeof(name);
    if (RegEnumValue(key, i, name, &name_size, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && StartsWith(data, kRequestMimeType, false)) {
      RegCloseKey(key);
      return;
    }
    // The number is an int; one that an int cannot hold, or whose next one
    // it cannot hold, is no number here.
    int number = 0;
    const char* digits = value_name.c_str() + 4;
    const auto [end, error] =
        std::from_chars(digits, value_name.c_str() + value_name.size(), number);
    if (end != digits && error == std::errc() && number < INT_MAX && number >= next) {
      next = number + 1;
    }
  }
  const std::string new_name = "TYPE" + std::to_string(next);
  RegSetValueEx(key, new_name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(kRequestMimeType),
                sizeof(kRequestMimeType));
  RegCloseKey(key);
}

}  // namespace

void RegisterRequestFileType(const std::string& launcher_path) {
  static constexpr unsigned char kTypeFlags[4] = {0x00, 0x00, 0x01, 0x00};
  static constexpr unsigned char kOpenFlags[4] = {0x01, 0x00, 0x00, 0x00};
  SetText(HKEY_CLASSES_ROOT, ".trovix", "", "Trovix_auto_file");
  SetText(HKEY_CLASSES_ROOT, ".trovix", "Content Type", kRequestMimeType);
  SetText(HKEY_CLASSES_ROOT, "Trovix_auto_file", "", "Lumora Trovix");
  SetValue(HKEY_CLASSES_ROOT, "Trovix_auto_file", "EditFlags", REG_BINARY, kTypeFlags, 4);
  SetText(HKEY_CLASSES_ROOT, "Trovix_auto_file\\DefaultIcon", "", launcher_path + ",0");
  SetValue(HKEY_CLASSES_ROOT, "Trovix_auto_file\\shell\\open", "EditFlags", REG_BINARY, kOpenFlags,
           4);
  SetText(HKEY_CLASSES_ROOT, "Trovix_auto_file\\shell\\open\\command", "",
          "\"" + launcher_path + "\" %1");
  SetText(HKEY_CLASSES_ROOT, "MIME\\Database\\Content Type\\application/x-trovix", "Extension",
          ".trovix");
  SetText(HKEY_CURRENT_USER,
          "Software\\Netscape\\Netscape Navigator\\User Trusted External Applications",
          launcher_path.c_str(), "Yes");
  AddViewer();
  // The desktop's own association, so that request files open with this
  // installation's launcher.
  lumora::WriteRequestFileType(launcher_path);
}
