// ARegEdit: one open key of the settings store under an explicit root and
// path; ARegEditKey: one named value of such a key. Neither throws nor shows
// anything: a key that cannot be opened leaves the object closed, reads then
// yield empty, 0 or null, and writes do nothing. Callers see a missing key
// only through empty reads, IsDefined, or an enumeration's Count of 0.
//
// Every key is opened with read and write access. Each ARegEdit owns its
// handle; a copy opens its own handle on the same root and path.
#pragma once

#include <cstdint>

#include "applib/export.h"
#include "platform/mfc/CString.h"
#include "platform/settings/registry.h"

class ARegEdit;
class ARegEnumValues;

// REQUIRES: does not outlive the ARegEdit (or ARegEnumValues) it came from,
// whose key handle it carries.
class TIVLIB_EXPORT ARegEditKey {
 public:
  // True when the value exists.
  bool IsDefined() const;

  // A REG_SZ value's text (its last byte forced to NUL); empty when the
  // value is missing, empty or of another type.
  operator CString() const;  // NOLINT: read as in MFC
  // A REG_DWORD by its stored size: 1 and 2 bytes widened, 4 or more the
  // first 32-bit word, 3 gives 0; 0 for any other type or a missing value.
  operator uint32_t() const;  // NOLINT
  // A new buffer holding a REG_BINARY value's data (the caller delete[]s
  // it); null when missing, empty, unreadable or of another type.
  operator BYTE*() const;  // NOLINT
  CString GetString() const { return *this; }
  uint32_t GetDword() const { return *this; }

  // Writes; failures are silent.
  ARegEditKey& operator=(const CString& text);      // REG_SZ with its NUL
  ARegEditKey& operator=(uint32_t number);          // REG_DWORD
  ARegEditKey& Set(const BYTE* data, DWORD count);  // REG_BINARY
  // Write-if-missing defaults: an existing value of any type is kept.
  ARegEditKey& operator()(const CString& text);
  ARegEditKey& operator()(uint32_t number);
  ARegEditKey& operator()(const BYTE* data, DWORD count);

  HKEY key() const { return key_; }
  const CString& name() const { return name_; }

 private:
  friend class ARegEdit;
  friend class ARegEnumValues;
  ARegEditKey(HKEY key, const CString& name) : key_(key), name_(name) {}
  ARegEditKey(const ARegEditKey&) = default;

  // Reads the value into `data`; false when missing or unreadable.
  bool Read(DWORD* type, std::string* data) const;

  HKEY key_;  // not owned
  CString name_;
};

class TIVLIB_EXPORT ARegEdit {
 public:
  // Read and write access, as the store grants it.
  static constexpr DWORD kAccess = 0x2001F;

  // A closed object.
  ARegEdit() = default;
  // Opens `path` under `root`; with `create` non-zero a missing key (and
  // its parents) is made.
  ARegEdit(const char* path, HKEY root, int create);
  ARegEdit(const ARegEdit& other);
  ARegEdit(ARegEdit&& other) noexcept;
  ARegEdit& operator=(const ARegEdit& other);
  virtual ~ARegEdit();

  // Closes the current key (returning unchanged when that fails) and opens
  // `path` under `root` by the create flag.
  ARegEdit& operator()(const char* path, HKEY root);
  // Deletes a value when the key is open; errors are ignored.
  ARegEdit& DeleteValue(const char* name);
  ARegEditKey operator[](const char* name) const { return ARegEditKey(key, name); }

  bool IsOpen() const { return key != nullptr; }

  HKEY key = nullptr;   // null when closed
  HKEY root = nullptr;  // null when closed
  // 0 closed, else the disposition: 1 created new, 2 opened existing.
  DWORD state = 0;
  CString path;
  int create = 0;

 private:
  void InitialiseData();
  int OpenKey(const char* path, HKEY root);
  int CreateAndOpenKey(const char* path, HKEY root);
  int CloseKey();
};
