#include "applib/ARegEnum.h"

namespace {

// Names are read with a buffer of this many bytes; any failure, a longer
// name included, ends the list.
constexpr DWORD kNameBuffer = 512;

}  // namespace

ARegEnum::ARegEnum(const char* path, HKEY root) : key_(path, root, 0) {
  if (!key_.IsOpen()) return;
  for (DWORD index = 0;; ++index) {
    char name[kNameBuffer];
    DWORD size = kNameBuffer;
    if (RegEnumKeyEx(key_.key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names_.emplace_back(name, static_cast<int>(size));
  }
}

CString ARegEnum::operator[](int index) const {
  if (index < 0 || index >= Count()) return CString();
  return names_[index];
}

ARegEdit ARegEnum::operator()(int index, const char* subpath, bool create) const {
  if (index < 0 || index >= Count()) return ARegEdit();
  CString path = names_[index];
  if (subpath != nullptr) path += CString("\\") + subpath;
  return ARegEdit(path, key_.key, create ? 1 : 0);
}

ARegEnumValues::ARegEnumValues(const char* path, HKEY root) : key_(path, root, 0) {
  if (!key_.IsOpen()) return;
  for (DWORD index = 0;; ++index) {
    char name[kNameBuffer];
    DWORD size = kNameBuffer;
    if (RegEnumValue(key_.key, index, name, &size, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      break;
    names_.emplace_back(name, static_cast<int>(size));
  }
}

CString ARegEnumValues::operator[](int index) const {
  if (index < 0 || index >= Count()) return CString();
  return names_[index];
}

ARegEditKey ARegEnumValues::operator()(int index) const {
  if (index < 0 || index >= Count()) return ARegEditKey(nullptr, CString());
  return ARegEditKey(key_.key, names_[index]);
}
