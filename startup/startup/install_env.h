// The install environment: the folders and flags that the start-up program
// and the update installer read from the settings store before a kit is
// installed, and on request the push configuration block.
//
// Folders: program = AppPath; kit, log and system = "cd", "logs" and "sys"
// of BasePath. Reading never makes a key: keys are only opened.
//
// Push block (kPushBlockSize bytes, byte offsets; other bytes left zero):
//   0    a zero byte
//   256  push server address, at most 23 bytes + NUL (LmtTx)
//   280  push channel, at most 15 bytes + NUL (LmtCh, default "TIV_REL")
//   296  product tag "TSTTIV"
//   304  installation identifier, at most 40 bytes + NUL (GUID)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr char kProductRootKey[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
inline constexpr size_t kInstallPathMax = 260;
inline constexpr size_t kPushBlockSize = 352;
inline constexpr char kDefaultPushServer[] = "127.0.0.1";

// Reader results; the codes are shown to the user in "Initialise Error".
inline constexpr int kInstallEnvOk = 0;
inline constexpr int kInstallEnvNoBasePath = 1;
inline constexpr int kInstallEnvNoIndexer = 2;

// Flag bits: set when the value is non-zero or cannot be read.
inline constexpr int kFlagUploadProfile = 1;  // only read with a push block
inline constexpr int kFlagInstallMethod = 2;
inline constexpr int kFlagAutoUpgrades = 4;

struct INSTALL_ENV {
  unsigned char* push = nullptr;  // kPushBlockSize bytes, or null
  char program[kInstallPathMax] = {};
  char kit[kInstallPathMax] = {};
  char log[kInstallPathMax] = {};
  char system[kInstallPathMax] = {};
  int flags = 0;
};

// Fills `env` (and env->push when not null); kInstallEnvOk or an error code.
int ReadInstallEnv(INSTALL_ENV* env);

// A string value of HKEY_LOCAL_MACHINE that exists and fits `max_bytes`
// (terminator included); false otherwise. Opens, never creates.
bool ReadMachineString(const char* key, const char* value, size_t max_bytes, std::string* out);
// A DWORD value of HKEY_LOCAL_MACHINE; false when missing or not a DWORD.
bool ReadMachineDword(const char* key, const char* value, uint32_t* out);
