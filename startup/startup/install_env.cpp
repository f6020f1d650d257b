// The install-environment reader; see install_env.h.
#include "startup/startup/install_env.h"

#include <algorithm>
#include <cstring>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/settings/registry.h"

namespace {

constexpr char kPushKey[] = "\\Push";
constexpr char kGuidKey[] = "SOFTWARE\\Lumora\\Trovix";
constexpr size_t kServerOffset = 256, kServerMax = 24;
constexpr size_t kChannelOffset = 280, kChannelMax = 16;
constexpr size_t kTagOffset = 296;
constexpr size_t kGuidOffset = 304, kGuidMax = 41;

void PutText(unsigned char* block, size_t offset, size_t room, const std::string& text) {
  const size_t n = std::min(text.size(), room - 1);
  memcpy(block + offset, text.data(), n);
  block[offset + n] = 0;
}

// A flag bit is set when its value is non-zero or unreadable.
bool FlagOf(const std::string& key, const char* value) {
  uint32_t number = 0;
  return !ReadMachineDword(key.c_str(), value, &number) || number != 0;
}

bool CopyPath(char* dest, const std::string& path) {
  if (path.size() >= kInstallPathMax) return false;
  memcpy(dest, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

bool ReadMachineString(const char* key, const char* value, size_t max_bytes, std::string* out) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  bool ok = RegQueryValueEx(handle, value, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
            (type == REG_SZ || type == REG_EXPAND_SZ) && size <= max_bytes;
  if (ok) {
    std::string text(size, '\0');
    ok = RegQueryValueEx(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) == ERROR_SUCCESS;
    if (ok) {
      text.resize(strnlen(text.data(), size));
      *out = text;
    }
  }
  RegCloseKey(handle);
  return ok;
}

bool ReadMachineDword(const char* key, const char* value, uint32_t* out) {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
  DWORD type = 0, number = 0, size = sizeof(number);
  const bool ok = RegQueryValueEx(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(&number),
                                  &size) == ERROR_SUCCESS &&
                  type == REG_DWORD && size == sizeof(number);
  RegCloseKey(handle);
  if (ok) *out = number;
  return ok;
}

int ReadInstallEnv(INSTALL_ENV* env) {
  const std::string push_key = std::string(kProductRootKey) + kPushKey;
  env->flags = 0;
  if (env->push != nullptr) {
    unsigned char* block = env->push;
    memset(block, 0, kPushBlockSize);
    std::string text;
    PutText(block, kServerOffset, kServerMax,
            ReadMachineString(push_key.c_str(), "LmtTx", kServerMax, &text) ? text
                                                                            : kDefaultPushServer);
    PutText(block, kChannelOffset, kChannelMax,
            ReadMachineString(push_key.c_str(), "LmtCh", kChannelMax, &text) ? text : "TIV_REL");
    PutText(block, kTagOffset, 8, "TSTTIV");
    PutText(block, kGuidOffset, kGuidMax,
            ReadMachineString(kGuidKey, "GUID", kGuidMax, &text) ? text : "<GUID not Found>");
    if (FlagOf(push_key, "cUploadProfile")) env->flags |= kFlagUploadProfile;
  }
  std::string base, app;
  if (!ReadMachineString(kProductRootKey, "BasePath", kInstallPathMax, &base) || base.empty()) {
    return kInstallEnvNoBasePath;
  }
  if (FlagOf(push_key, "rInstallMethod")) env->flags |= kFlagInstallMethod;
  if (FlagOf(push_key, "rAutoUpgrades")) env->flags |= kFlagAutoUpgrades;
  if (!ReadMachineString(kProductRootKey, "AppPath", kInstallPathMax, &app) || app.empty() ||
      !CopyPath(env->program, app) || !CopyPath(env->kit, base + "/cd") ||
      !CopyPath(env->log, base + "/logs") || !CopyPath(env->system, base + "/sys")) {
    return kInstallEnvNoBasePath;
  }
  if (lumora::StatPath(std::string(env->program) + "/TIV_BRINDO") != lumora::PathKind::kFile) {
    return kInstallEnvNoIndexer;
  }
  lumora::MakeDirs(env->kit);
  lumora::MakeDirs(env->system);
  return kInstallEnvOk;
}
