// AReboot: the pending reboot of the start-up program: the value
// RebootNeeded of the product root (1 while a reboot is pending) and the
// RunOnce entry "LMTrovix Startup" that asks for one pass with "-reboot"
// after it. Nothing here runs RunOnce entries or reboots the machine.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char kRunOnceKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
inline constexpr char kRunOnceValue[] = "LMTrovix Startup";

class AReboot {
 public:
  // `program`: this program's path; `option`: the switch it gets after the
  // reboot.
  AReboot(std::string program, std::string option);

  // RebootNeeded, written as 0 first when it does not exist.
  uint32_t Needed();
  void SetNeeded(uint32_t value);
  // Writes the RunOnce entry under HKEY_LOCAL_MACHINE, else HKEY_CURRENT_USER,
  // each read back; true when one read-back matches.
  bool RegisterRunOnce();
  std::string RunOnceCommand() const { return program_ + " " + option_; }

 private:
  std::string program_;
  std::string option_;
};
