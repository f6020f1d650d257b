#include "common/reg_helpers.h"

#include <algorithm>
#include <cctype>

#include <string>

#include "platform/kernel/last_error.h"

namespace {

constexpr DWORD kAccess = KEY_READ | KEY_WRITE | KEY_CREATE_SUB_KEY;
// First buffer sizes of the enumerators; longer names are fetched again.
constexpr DWORD kSubkeyNameChars = 255;
constexpr DWORD kValueBufferBytes = 254;

// An open key closed on every path.
class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }
  bool ok() const { return key_ != nullptr; }

 private:
  HKEY key_ = nullptr;
};

// True for success; otherwise leaves the code as the thread's last error.
bool Ok(LONG rc) {
  if (rc == ERROR_SUCCESS) return true;
  SetLastError(static_cast<DWORD>(rc));
  return false;
}

// Opens an existing key for reading; never creates one.
bool OpenToRead(HKEY root, const char* key, Key* out) {
  return Ok(RegOpenKeyEx(root, key, 0, KEY_READ, out->out()));
}

// Opens the key, creating it and its parents. A failure leaves out null, on
// which the caller's next registry call fails.
void OpenToWrite(HKEY root, const char* key, Key* out) {
  if (RegCreateKeyEx(root, key, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, out->out(),
                     nullptr) != ERROR_SUCCESS)
    *out->out() = nullptr;
}

int ReadDword(HKEY root, const char* key, const char* value, uint32_t* out) {
  Key k;
  if (!OpenToRead(root, key, &k)) return 0;
  BYTE data[4] = {0, 0, 0, 0};
  DWORD size = sizeof(data);
  if (!Ok(RegQueryValueEx(k.get(), value, nullptr, nullptr, data, &size))) return 0;
  *out = uint32_t{data[0]} | (uint32_t{data[1]} << 8) | (uint32_t{data[2]} << 16) |
         (uint32_t{data[3]} << 24);
  return 1;
}

int WriteDword(const char* key, const char* value, uint32_t number) {
  Key k;
  OpenToWrite(HKEY_LOCAL_MACHINE, key, &k);
  const BYTE data[4] = {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8),
                        static_cast<BYTE>(number >> 16), static_cast<BYTE>(number >> 24)};
  return Ok(RegSetValueEx(k.get(), value, 0, REG_DWORD, data, sizeof(data)));
}

// Subkey names of `key` (created when missing), each prefixed by key + "\".
std::vector<CString> EnumSubkeys(const char* key, uint32_t* count) {
  std::vector<CString> list;
  Key k;
  OpenToWrite(HKEY_LOCAL_MACHINE, key, &k);
  std::string name(kSubkeyNameChars + 1, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD size = static_cast<DWORD>(name.size());
    LONG rc = RegEnumKeyEx(k.get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_MORE_DATA && size >= name.size()) {
      name.assign(size + 1, '\0');
      size = static_cast<DWORD>(name.size());
      rc = RegEnumKeyEx(k.get(), index, name.data(), &size, nullptr, nullptr, nullptr, nullptr);
    }
    if (rc != ERROR_SUCCESS) break;
    list.push_back(CString(std::string(key) + "\\" + std::string(name.data(), size)));
  }
  if (count != nullptr) *count = static_cast<uint32_t>(list.size());
  return list;
}

}  // namespace

int GetRegValue(HKEY root, const char* key, const char* value, uint32_t* out) {
  return ReadDword(root, key, value, out);
}

int GetRegValue(HKEY root, const char* key, const char* value, int* out) {
  uint32_t v;
  if (!ReadDword(root, key, value, &v)) return 0;
  *out = static_cast<int>(v);
  return 1;
}

int GetRegValue(HKEY root, const char* key, const char* value, CString& out) {
  Key k;
  if (!OpenToRead(root, key, &k)) return 0;
  DWORD size = 0;
  if (!Ok(RegQueryValueEx(k.get(), value, nullptr, nullptr, nullptr, &size))) return 0;
  std::string buffer(size + 1, '\0');
  if (!Ok(RegQueryValueEx(k.get(), value, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                          &size)))
    return 0;
  buffer[size] = '\0';
  out = buffer.c_str();
  return 1;
}

int GetRegValue(const char* key, const char* value, CString& out) {
  return GetRegValue(HKEY_LOCAL_MACHINE, key, value, out);
}
int GetRegValue(const char* key, const char* value, uint32_t* out) {
  return GetRegValue(HKEY_LOCAL_MACHINE, key, value, out);
}
int GetRegValue(const char* key, const char* value, int* out) {
  return GetRegValue(HKEY_LOCAL_MACHINE, key, value, out);
}

int GetRegValue(const char* key, const char* value, unsigned char* buffer, uint32_t capacity,
                uint32_t* size) {
  Key k;
  if (!OpenToRead(HKEY_LOCAL_MACHINE, key, &k)) return 0;
  DWORD needed = 0;
  if (!Ok(RegQueryValueEx(k.get(), value, nullptr, nullptr, nullptr, &needed))) return 0;
  *size = needed;
  if (capacity < needed) return 0;
  DWORD got = capacity;
  if (!Ok(RegQueryValueEx(k.get(), value, nullptr, nullptr, buffer, &got))) return 0;
  *size = got;
  return 1;
}

int SetRegValue(const char* key, const char* value, const CString& text) {
  Key k;
  OpenToWrite(HKEY_LOCAL_MACHINE, key, &k);
  const char* s = text;
  return Ok(RegSetValueEx(k.get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(s),
                          static_cast<DWORD>(text.GetLength() + 1)));
}

int SetRegValue(const char* key, const char* value, uint32_t number) {
  return WriteDword(key, value, number);
}

int SetRegValue(const char* key, const char* value, int number) {
  return WriteDword(key, value, static_cast<uint32_t>(number));
}

int SetRegValue(const char* key, const char* value, const unsigned char* data, uint32_t length) {
  Key k;
  OpenToWrite(HKEY_LOCAL_MACHINE, key, &k);
  return Ok(RegSetValueEx(k.get(), value, 0, REG_BINARY, data, length));
}

int RegKeyExists(const char* key, HKEY root) {
  Key k;
  return RegOpenKeyEx(root, key, 0, KEY_READ, k.out()) != ERROR_FILE_NOT_FOUND;
}

std::vector<CString> EnumAgents(uint32_t* count) { return EnumSubkeys(kAgentsKey, count); }

std::vector<CString> EnumGateways(uint32_t* count) { return EnumSubkeys(kGatewaysKey, count); }

std::vector<CString> EnumRoots(uint32_t type) {
  for (const CString& agent : EnumAgents(nullptr)) {
    uint32_t agent_type;
    if (GetRegValue(agent, "Type", &agent_type) && agent_type == type)
      return EnumSubkeys((agent + "\\Roots").str().c_str(), nullptr);
  }
  return {};
}

std::vector<CString> EnumValuesOfaKey(const CString& key) {
  std::vector<CString> list;
  Key k;
  OpenToWrite(HKEY_LOCAL_MACHINE, key, &k);
  std::string name(kValueBufferBytes, '\0');
  std::string data(kValueBufferBytes, '\0');
  for (DWORD index = 0;; ++index) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    LONG rc = RegEnumValue(k.get(), index, name.data(), &name_size, nullptr, nullptr,
                           reinterpret_cast<BYTE*>(data.data()), &data_size);
    if (rc == ERROR_MORE_DATA) {
      // Room for whatever did not fit, then the same index again.
      if (name_size + 1 > name.size()) name.assign(name_size + 1, '\0');
      if (data_size > data.size()) data.assign(data_size, '\0');
      name_size = static_cast<DWORD>(name.size());
      data_size = static_cast<DWORD>(data.size());
      rc = RegEnumValue(k.get(), index, name.data(), &name_size, nullptr, nullptr,
                        reinterpret_cast<BYTE*>(data.data()), &data_size);
    }
    if (rc != ERROR_SUCCESS) break;
    // The data less its last byte (a string's NUL), as text.
    const size_t text_size = data_size > 0 ? data_size - 1 : 0;
    list.push_back(CString(std::string(data.data(), text_size).c_str()));
  }
  return list;
}

int GetAgentData(const CString& key, uint32_t* type, CString& dll, int* enable, int* safeMode) {
  if (!GetRegValue(key, "DLL", dll)) return 0;
  if (!GetRegValue(key, "Type", type)) {
    // Read, increment and store NextType in one transaction, so that two
    // processes never hand out the same type.
    const LONG rc = RegTransaction([&]() -> LONG {
      if (GetRegValue(key, "Type", type)) return ERROR_SUCCESS;  // set meanwhile
      uint32_t next;
      if (!GetRegValue(kAgentsKey, "NextType", &next)) return ERROR_FILE_NOT_FOUND;
      if (!SetRegValue(kAgentsKey, "NextType", next + 1)) return ERROR_ACCESS_DENIED;
      if (!SetRegValue(key, "Type", next)) return ERROR_ACCESS_DENIED;
      *type = next;
      return ERROR_SUCCESS;
    });
    if (rc != ERROR_SUCCESS) return 0;
  }
  if (!GetRegValue(key, "Enable", enable)) return 0;
  if (!GetRegValue(key, "SafeMode", safeMode)) *safeMode = 1;
  return 1;
}

int GetGatewayData(const CString& key, uint32_t* type, CString& dll, CString& name) {
  return GetRegValue(key, "DLL", dll) && GetRegValue(key, "Type", type) &&
         GetRegValue(key, "Name", name);
}

uint32_t NamedValue::Dword() const {
  if (data.size() != 4) return 0;
  return uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
         uint32_t{data[3]} << 24;
}

std::vector<NamedValue> ListValues(const std::string& key) {
  std::vector<NamedValue> out;
  HKEY handle = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &handle, nullptr) != ERROR_SUCCESS) {
    return out;
  }
  std::vector<char> name(256);
  std::vector<unsigned char> data(256);
  for (DWORD index = 0;;) {
    DWORD name_size = static_cast<DWORD>(name.size());
    DWORD data_size = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LONG rc = RegEnumValue(handle, index, name.data(), &name_size, nullptr, &type,
                                 data.data(), &data_size);
    if (rc == ERROR_MORE_DATA) {
      // Sizes needed are written back; never shrink, always grow.
      name.resize(std::max<size_t>(name.size() * 2, name_size + 1));
      data.resize(std::max<size_t>(data.size() * 2, data_size));
      if (name.size() > (1u << 20) || data.size() > (1u << 24)) break;
      continue;
    }
    if (rc != ERROR_SUCCESS) break;
    out.push_back({std::string(name.data(), name_size), type,
                   std::vector<unsigned char>(data.begin(), data.begin() + data_size)});
    ++index;
  }
  RegCloseKey(handle);
  return out;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}
