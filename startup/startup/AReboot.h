// AReboot: the pending reboot of the start-up program: the value
// RebootNeeded of the product root (1 while a reboot is pending) and the
// RunOnce entry "LMTrovix Startup" that asks for one pass with "-reboot"
// after it. The desktop session knows no RunOnce key, so the entry is also
// written as an autostart entry (platform/shell/desktop_entries.h) that the next log-on
// runs; that run ("-reboot") clears RebootNeeded and removes the entry, so
// a pending reboot holds the product back for one pass only. The session
// runs its autostart entries in no set order, so the boot the entry was
// written in is kept too (RebootBootId): a pass in a later boot finds the
// reboot done even when it comes before the run-once pass. Nothing here
// reboots the machine.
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
  // each read back, and the autostart entry; true when the autostart entry,
  // the one that runs, was written.
  bool RegisterRunOnce();
  // Removes the RunOnce values, the autostart entry and the boot they were
  // written in: the run they asked for has come.
  void ClearRunOnce();
  // True when the run-once entry was written in an earlier boot than this
  // one; false when either boot is unknown.
  bool RebootedSinceRegistered() const;
  std::string RunOnceCommand() const { return program_ + " " + option_; }

 private:
  std::string program_;
  std::string option_;
};
