// The settings store that stands in for the registry: Win32-shaped calls over
// one SQLite database in the per-user root (platform/files/paths.h SettingsPath()),
// mode 0600, safe for several processes at once.
//
// Key paths use "\" as separator; key and value names compare without regard
// to case and keep the case they were made with. Subkeys enumerate in name
// order (case-insensitive), values in creation order. The hives are per user.
// Results are the Win32 codes of platform/win_types.h.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/export.h"
#include "platform/win_types.h"

struct HKEY__;
using HKEY = HKEY__*;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))

// Value types.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

// Access masks are accepted and kept for the caller's sake; the store is the
// user's own, so every mask is granted.
constexpr DWORD KEY_QUERY_VALUE = 0x0001;
constexpr DWORD KEY_SET_VALUE = 0x0002;
constexpr DWORD KEY_CREATE_SUB_KEY = 0x0004;
constexpr DWORD KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr DWORD KEY_READ = 0x20019;
constexpr DWORD KEY_WRITE = 0x20006;
constexpr DWORD KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// Opens an existing key (ERROR_FILE_NOT_FOUND when absent). An empty or null
// `sub_key` opens a new handle to `key` itself.
PLATFORM_EXPORT LONG RegOpenKeyEx(HKEY key, const char* sub_key, DWORD options, DWORD sam,
                                  HKEY* result);
PLATFORM_EXPORT LONG RegOpenKey(HKEY key, const char* sub_key, HKEY* result);
// Opens or creates the key and any missing parents; `disposition` (may be
// null) receives REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
PLATFORM_EXPORT LONG RegCreateKeyEx(HKEY key, const char* sub_key, DWORD reserved,
                                    char* class_name, DWORD options, DWORD sam,
                                    void* security, HKEY* result, DWORD* disposition);
PLATFORM_EXPORT LONG RegCreateKey(HKEY key, const char* sub_key, HKEY* result);
PLATFORM_EXPORT LONG RegCloseKey(HKEY key);

// As Win32: with `data` null only the type and size are returned; when *size
// is too small, ERROR_MORE_DATA and *size = the size needed. REG_SZ,
// REG_EXPAND_SZ and REG_MULTI_SZ sizes count their terminating NULs as stored.
PLATFORM_EXPORT LONG RegQueryValueEx(HKEY key, const char* value_name, DWORD* reserved,
                                     DWORD* type, BYTE* data, DWORD* size);
PLATFORM_EXPORT LONG RegSetValueEx(HKEY key, const char* value_name, DWORD reserved, DWORD type,
                                   const BYTE* data, DWORD size);
PLATFORM_EXPORT LONG RegDeleteValue(HKEY key, const char* value_name);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
PLATFORM_EXPORT LONG RegDeleteKey(HKEY key, const char* sub_key);
// Deletes a key with all its subkeys and values.
PLATFORM_EXPORT LONG RegDeleteTree(HKEY key, const char* sub_key);

// Enumeration by index: ERROR_NO_MORE_ITEMS past the end; ERROR_MORE_DATA
// when a name (or the data) does not fit, with the sizes needed written back.
// *name_size is in characters, without the terminating NUL on success.
PLATFORM_EXPORT LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* name_size,
                                  DWORD* reserved, char* class_name, DWORD* class_size,
                                  FILETIME* last_write);
PLATFORM_EXPORT LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD name_size);
PLATFORM_EXPORT LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* name_size,
                                  DWORD* reserved, DWORD* type, BYTE* data, DWORD* data_size);
// Any output may be null.
PLATFORM_EXPORT LONG RegQueryInfoKey(HKEY key, DWORD* subkeys, DWORD* max_subkey_len,
                                     DWORD* values, DWORD* max_value_name_len,
                                     DWORD* max_value_len);

// Runs `body` as one transaction of the store, so that a read-modify-write
// is atomic across processes. Registry calls made by `body` on this thread
// take part in it. The transaction commits when body returns ERROR_SUCCESS
// and rolls back otherwise; the result is body's, or the store's failure.
PLATFORM_EXPORT LONG RegTransaction(const std::function<LONG()>& body);

// Further results of the store: a key deleted while a handle to it was open,
// and a failure of the database itself (busy past its time-out, I/O, a file
// that is not the user's own).
constexpr LONG ERROR_REGISTRY_IO_FAILED = 1016;
constexpr LONG ERROR_KEY_DELETED = 1018;
