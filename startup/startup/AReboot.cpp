// The pending reboot; see AReboot.h.
#include "startup/startup/AReboot.h"

#include <utility>

#include "platform/desktop_entries.h"
#include "platform/registry.h"
#include "startup/startup/install_env.h"

namespace {

constexpr char kRebootNeeded[] = "RebootNeeded";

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
}
