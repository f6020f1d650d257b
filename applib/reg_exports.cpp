#include "applib/reg_exports.h"

#include <new>

#include "applib/ARegEdit.h"
#include "platform/kernel/last_error.h"

namespace {

constexpr DWORD kSubkeyNameBuffer = 256;
constexpr DWORD kValueNameBuffer = 256;
constexpr DWORD kValueDataBuffer = 2096;

// Opens an existing key; null when it is missing or cannot be opened. An
// open (never a create) so that asking leaves nothing behind, parents
// included.
HKEY OpenExisting(HKEY root, const char* path) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path, 0, ARegEdit::kAccess, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

// Closes the key when it goes out of scope.
struct KeyCloser {
  HKEY key;
  ~KeyCloser() {
    if (key != nullptr) RegCloseKey(key);
  }
};

}  // namespace

extern "C" {

CStringArray* EnumSubkeys(HKEY root, const char* path) {
  KeyCloser key{OpenExisting(root, path)};
  if (key.key == nullptr) return nullptr;
  auto* names = new (std::nothrow) CStringArray;
  if (names == nullptr) return nullptr;
  for (DWORD index = 0;; ++index) {
    char name[kSubkeyNameBuffer];
    DWORD size = kSubkeyNameBuffer;
    if (RegEnumKeyEx(key.key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names->Add(CString(name, static_cast<int>(size)));
  }
  return names;
}

int EnumValues(HKEY root, const char* path, ARegValueMap& values) {
  KeyCloser key{OpenExisting(root, path)};
  if (key.key == nullptr) return 0;
  for (DWORD index = 0;; ++index) {
    char name[kValueNameBuffer];
    DWORD name_size = kValueNameBuffer;
    BYTE data[kValueDataBuffer];
    DWORD data_size = kValueDataBuffer;
    DWORD type = REG_NONE;
    const LONG rc =
        RegEnumValue(key.key, index, name, &name_size, nullptr, &type, data, &data_size);
    if (rc == ERROR_NO_MORE_ITEMS) return 1;
    if (rc != ERROR_SUCCESS) return 0;
    const CString value_name(name, static_cast<int>(name_size));
    // As the map's SetAt: an entry already there is replaced, not deleted.
    values[value_name] = new ARegValue(type, data, data_size);
  }
}

int GetRegValue(HKEY root, const char* path, const char* value, BYTE* buffer, DWORD buffer_size,
                DWORD* size) {
  KeyCloser key{OpenExisting(root, path)};
  if (key.key == nullptr || size == nullptr) return 0;
  DWORD type = REG_NONE;
  DWORD needed = 0;
  LONG rc = RegQueryValueEx(key.key, value, nullptr, &type, nullptr, &needed);
  if (rc != ERROR_SUCCESS) {
    *size = 0;
    SetLastError(static_cast<DWORD>(rc));
    return 0;
  }
  *size = needed;
  if (needed > buffer_size || (needed > 0 && buffer == nullptr)) return 0;
  DWORD read = buffer_size;
  rc = RegQueryValueEx(key.key, value, nullptr, &type, buffer, &read);
  if (rc != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(rc));
    return 0;
  }
  *size = read;
  return 1;
}

}  // extern "C"
