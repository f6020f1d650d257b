// Flat helpers over the settings store for the product's registry root
// (kProductRoot in HKEY_LOCAL_MACHINE): single values, the agent, gateway
// and root keys, and a key's values. Every helper returns 1 on success and 0
// on failure, shows nothing and logs nothing; callers decide.
//
// Reads never create a key. Writes and enumerations open their key with
// create semantics, making it and any missing parents.
//
// Enumerators return the caller's own list of strings, in registry order
// (subkeys by name, values by creation). A name or value longer than the
// first buffer is fetched again with room for it, so it never ends the list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/export.h"
#include "platform/mfc/CString.h"
#include "platform/settings/registry.h"

// The product's registry root in HKEY_LOCAL_MACHINE.
inline constexpr char kProductRoot[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
inline constexpr char kAgentsKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Agents";
inline constexpr char kGatewaysKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion\\Gateways";

// A 4-byte value (REG_DWORD or 4 bytes of any type).
TIV_CMN_EXPORT int GetRegValue(HKEY root, const char* key, const char* value, uint32_t* out);
TIV_CMN_EXPORT int GetRegValue(HKEY root, const char* key, const char* value, int* out);
// A string, up to its first NUL.
TIV_CMN_EXPORT int GetRegValue(HKEY root, const char* key, const char* value, CString& out);
// The three above on HKEY_LOCAL_MACHINE.
TIV_CMN_EXPORT int GetRegValue(const char* key, const char* value, CString& out);
TIV_CMN_EXPORT int GetRegValue(const char* key, const char* value, uint32_t* out);
TIV_CMN_EXPORT int GetRegValue(const char* key, const char* value, int* out);
// Binary data into buffer. When capacity is smaller than the value, fails
// without reading and leaves the size needed in *size.
TIV_CMN_EXPORT int GetRegValue(const char* key, const char* value, unsigned char* buffer,
                               uint32_t capacity, uint32_t* size);

// A REG_SZ of the text's length + 1 bytes.
TIV_CMN_EXPORT int SetRegValue(const char* key, const char* value, const CString& text);
// A REG_DWORD.
TIV_CMN_EXPORT int SetRegValue(const char* key, const char* value, uint32_t number);
TIV_CMN_EXPORT int SetRegValue(const char* key, const char* value, int number);
// A REG_BINARY.
TIV_CMN_EXPORT int SetRegValue(const char* key, const char* value, const unsigned char* data,
                               uint32_t length);

// 1 unless opening the key failed because it does not exist.
TIV_CMN_EXPORT int RegKeyExists(const char* key, HKEY root = HKEY_LOCAL_MACHINE);

// Full paths kAgentsKey\<subkey> (kGatewaysKey\<subkey>); *count = their
// number (count may be null).
TIV_CMN_EXPORT std::vector<CString> EnumAgents(uint32_t* count);
TIV_CMN_EXPORT std::vector<CString> EnumGateways(uint32_t* count);
// <agent key>\Roots\<subkey> of every root of the agent whose "Type" is
// `type`; empty for an unknown type.
TIV_CMN_EXPORT std::vector<CString> EnumRoots(uint32_t type);
// The data of every value of `key` (under HKEY_LOCAL_MACHINE) as text: the
// data less its last byte, up to the first NUL.
TIV_CMN_EXPORT std::vector<CString> EnumValuesOfaKey(const CString& key);

// An agent's "DLL", "Type" (taken from "NextType" on the Agents key when
// missing, in one store transaction so no two agents share a type),
// "Enable" and "SafeMode" (1 when missing).
TIV_CMN_EXPORT int GetAgentData(const CString& key, uint32_t* type, CString& dll, int* enable,
                                int* safeMode);
// A gateway's "DLL", "Type" and "Name"; 1 only when all three exist.
TIV_CMN_EXPORT int GetGatewayData(const CString& key, uint32_t* type, CString& dll, CString& name);

// One value of a key: its name, type and data.
struct NamedValue {
  std::string name;
  uint32_t type;
  std::vector<unsigned char> data;
  // The data as a DWORD when it holds 4 bytes, else 0.
  TIV_CMN_EXPORT uint32_t Dword() const;
};

// Every value of `key` (HKEY_LOCAL_MACHINE) in registry order; the key is
// made when missing. Empty when it cannot be opened.
TIV_CMN_EXPORT std::vector<NamedValue> ListValues(const std::string& key);

// ASCII upper case, as the registry and the extension lists compare.
TIV_CMN_EXPORT std::string Upper(std::string text);
