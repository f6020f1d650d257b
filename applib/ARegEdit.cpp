#include "applib/ARegEdit.h"

#include <string>

#include "platform/coding.h"

bool ARegEditKey::Read(DWORD* type, std::string* data) const {
  if (key_ == nullptr) return false;
  DWORD size = 0;
  if (RegQueryValueEx(key_, name_, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return false;
  data->assign(size, '\0');
  if (size == 0) return true;
  DWORD read = size;
  if (RegQueryValueEx(key_, name_, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &read) !=
      ERROR_SUCCESS)
    return false;
  data->resize(read);
  return true;
}

bool ARegEditKey::IsDefined() const {
  DWORD type, size = 0;
  return key_ != nullptr &&
         RegQueryValueEx(key_, name_, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
}

ARegEditKey::operator CString() const {
  DWORD type = REG_NONE;
  std::string data;
  if (!Read(&type, &data) || data.empty() || type != REG_SZ) return CString();
  data.back() = '\0';
  return CString(data.c_str());
}

ARegEditKey::operator uint32_t() const {
  DWORD type = REG_NONE;
  std::string data;
  if (!Read(&type, &data) || data.empty() || type != REG_DWORD) return 0;
  const auto* b = reinterpret_cast<const uint8_t*>(data.data());
  switch (data.size()) {
    case 1:
      return b[0];
    case 2:
      return lumora::DecodeFixed16(data.data());
    case 3:
      return 0;
    default:
      return lumora::DecodeFixed32(data.data());
  }
}

ARegEditKey::operator BYTE*() const {
  DWORD type = REG_NONE;
  std::string data;
  if (!Read(&type, &data) || data.empty() || type != REG_BINARY) return nullptr;
  BYTE* copy = new BYTE[data.size()];
  std::copy(data.begin(), data.end(), copy);
  return copy;
}

ARegEditKey& ARegEditKey::operator=(const CString& text) {
  if (key_ != nullptr)
    RegSetValueEx(key_, name_, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.str().c_str()),
                  static_cast<DWORD>(text.GetLength() + 1));
  return *this;
}

ARegEditKey& ARegEditKey::operator=(uint32_t number) {
  char bytes[4];
  lumora::EncodeFixed32(bytes, number);
  if (key_ != nullptr)
    RegSetValueEx(key_, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(bytes), 4);
  return *this;
}

ARegEditKey& ARegEditKey::Set(const BYTE* data, DWORD count) {
  if (key_ != nullptr) RegSetValueEx(key_, name_, 0, REG_BINARY, data, count);
  return *this;
}

ARegEditKey& ARegEditKey::operator()(const CString& text) {
  if (!IsDefined()) *this = text;
  return *this;
}

ARegEditKey& ARegEditKey::operator()(uint32_t number) {
  if (!IsDefined()) *this = number;
  return *this;
}

ARegEditKey& ARegEditKey::operator()(const BYTE* data, DWORD count) {
  if (!IsDefined()) Set(data, count);
  return *this;
}

ARegEdit::ARegEdit(const char* path, HKEY root, int create) : create(create) {
  InitialiseData();
  if (create != 0) {
    CreateAndOpenKey(path, root);
  } else {
    OpenKey(path, root);
  }
}

ARegEdit::ARegEdit(const ARegEdit& other) : create(other.create) {
  if (!other.IsOpen()) return;
  if (create != 0) {
    CreateAndOpenKey(other.path, other.root);
  } else {
    OpenKey(other.path, other.root);
  }
}

ARegEdit::ARegEdit(ARegEdit&& other) noexcept
    : key(other.key),
      root(other.root),
      state(other.state),
      path(std::move(other.path)),
      create(other.create) {
  other.InitialiseData();
}

ARegEdit& ARegEdit::operator=(const ARegEdit& other) {
  if (this == &other) return *this;
  CloseKey();
  InitialiseData();
  create = other.create;
  if (!other.IsOpen()) return *this;
  if (create != 0) {
    CreateAndOpenKey(other.path, other.root);
  } else {
    OpenKey(other.path, other.root);
  }
  return *this;
}

ARegEdit::~ARegEdit() { CloseKey(); }

void ARegEdit::InitialiseData() {
  key = nullptr;
  root = nullptr;
  state = 0;
  path.Empty();
}

int ARegEdit::OpenKey(const char* new_path, HKEY new_root) {
  HKEY opened = nullptr;
  if (new_root == nullptr || RegOpenKeyEx(new_root, new_path, 0, kAccess, &opened) != ERROR_SUCCESS)
    return 0;
  key = opened;
  root = new_root;
  path = new_path;
  state = REG_OPENED_EXISTING_KEY;
  return 1;
}

int ARegEdit::CreateAndOpenKey(const char* new_path, HKEY new_root) {
  if (IsOpen() || new_root == nullptr) return 0;
  HKEY opened = nullptr;
  DWORD disposition = 0;
  char empty_class[] = "";
  if (RegCreateKeyEx(new_root, new_path, 0, empty_class, REG_OPTION_NON_VOLATILE, kAccess, nullptr,
                     &opened, &disposition) != ERROR_SUCCESS)
    return 0;
  key = opened;
  root = new_root;
  path = new_path;
  state = disposition;
  return 1;
}

int ARegEdit::CloseKey() {
  if (key == nullptr || RegCloseKey(key) != ERROR_SUCCESS) return 0;
  InitialiseData();
  return 1;
}

ARegEdit& ARegEdit::operator()(const char* new_path, HKEY new_root) {
  if (IsOpen() && CloseKey() == 0) return *this;
  if (create != 0) {
    CreateAndOpenKey(new_path, new_root);
  } else {
    OpenKey(new_path, new_root);
  }
  return *this;
}

ARegEdit& ARegEdit::DeleteValue(const char* name) {
  if (key != nullptr) RegDeleteValue(key, name);
  return *this;
}
