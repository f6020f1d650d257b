// The pending reboot; see AReboot.h.
#include "startup/startup/AReboot.h"

#include <fstream>
#include <utility>

#include "platform/settings/registry.h"
#include "platform/shell/desktop_entries.h"
#include "startup/startup/install_env.h"

namespace {

constexpr char kRebootNeeded[] = "RebootNeeded";
constexpr char kRebootBootId[] = "RebootBootId";
// The kernel's id of the running boot, new at every boot.
constexpr char kBootIdFile[] = "/proc/sys/kernel/random/boot_id";
constexpr size_t kBootIdMax = 64;

std::string CurrentBootId() {
  std::ifstream in(kBootIdFile);
  std::string id;
  std::getline(in, id);
  return id.size() <= kBootIdMax ? id : std::string();
}

void SetProductText(const char* name, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRootKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  if (text.empty()) {
    RegDeleteValue(key, name);
  } else {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
  }
  RegCloseKey(key);
}

bool WriteAndReadBack(HKEY root, const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(root, kRunOnceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  RegSetValueEx(key, kRunOnceValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                static_cast<DWORD>(text.size() + 1));
  char back[1024] = {};
  DWORD type = 0, size = sizeof(back) - 1;
  const bool same = RegQueryValueEx(key, kRunOnceValue, nullptr, &type,
                                    reinterpret_cast<BYTE*>(back), &size) == ERROR_SUCCESS &&
                    type == REG_SZ && text == back;
  RegCloseKey(key);
  return same;
}

}  // namespace

AReboot::AReboot(std::string program, std::string option)
    : program_(std::move(program)), option_(std::move(option)) {}

uint32_t AReboot::Needed() {
  uint32_t value = 0;
  if (!ReadMachineDword(kProductRootKey, kRebootNeeded, &value)) SetNeeded(0);
  return value;
}

void AReboot::SetNeeded(uint32_t value) {
  HKEY key = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, kProductRootKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return;
  }
  const DWORD number = value;
  RegSetValueEx(key, kRebootNeeded, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                sizeof(number));
  RegCloseKey(key);
}

bool AReboot::RegisterRunOnce() {
  const std::string text = RunOnceCommand();
  if (!WriteAndReadBack(HKEY_LOCAL_MACHINE, text)) WriteAndReadBack(HKEY_CURRENT_USER, text);
  SetProductText(kRebootBootId, CurrentBootId());
  return lumora::WriteAutostartEntry(lumora::kRunOnceAutostartFile, "Lumora Trovix Startup",
                                     {program_, option_});
}

void AReboot::ClearRunOnce() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, kRunOnceKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    RegDeleteValue(key, kRunOnceValue);
    RegCloseKey(key);
  }
  lumora::RemoveAutostartEntry(lumora::kRunOnceAutostartFile);
  SetProductText(kRebootBootId, "");
}

bool AReboot::RebootedSinceRegistered() const {
  std::string registered;
  if (!ReadMachineString(kProductRootKey, kRebootBootId, kBootIdMax + 1, &registered)) return false;
  const std::string current = CurrentBootId();
  return !registered.empty() && !current.empty() && registered != current;
}
