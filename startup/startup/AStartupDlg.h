// AStartupDlg: the start-up program's dialog (102), never shown. Opening
// it posts the work message to itself; the work message, with both check
// values, runs the one pass at log-on and closes the dialog: the pending
// reboot, the proxy exceptions, the request-file type, the protection
// rules, the stop before an installation ("-install"), a waiting update
// kit, and last the start of the product through the application library.
// The pass runs at most once a dialog.
//
// Switches are whole arguments: "-install" exactly, "-reboot" in any case.
// The command line handed on to start_procs is the arguments joined so that
// the library splits them back unchanged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/controls/dialog.h"
#include "startup/startup/product_control.h"

inline constexpr UINT kStartupDialogId = 102;
inline constexpr UINT kStartupIcon = 128;
inline constexpr UINT kStartupTextControl = 0xFFFF;  // the unnamed static text
inline constexpr char kStartupDialogText[] = "Performs the startup phase for Lumora Trovix.";
// The work message (WM_USER+1017) and the value both its parameters carry.
inline constexpr UINT kStartupWork = WM_USER + 1017;
inline constexpr WPARAM kStartupWorkCheck = 0xD03F9;

class AStartupDlg : public lumora::DialogModel {
 public:
  // `control`: the application library's exports; null loads them from
  // AppPath.
  AStartupDlg(std::vector<std::string> args, ProductControl* control = nullptr);

  // The pass itself, as the work message runs it.
  void Work();

  // The icon OnInitDialog set: kStartupIcon once open, else 0.
  UINT icon() const { return icon_; }

  // Free-space probe and locked-file pass wait of kit installations.
  std::function<bool(const std::string& path, uint64_t* bytes)> free_space;
  uint32_t locked_pass_ms = 100;
  // Handed to the kit installation (KitInstaller::kit_checked).
  std::function<void()> kit_checked;

  // Arguments joined into the command line that the library's start splits
  // back into them (platform/kernel/command_line.h).
  static std::string JoinCommandLine(const std::vector<std::string>& args);

 private:
  bool HasSwitch(const char* name, bool any_case) const;
  // Asks the reboot question; the pass ends after it whatever the answer.
  void AskReboot(unsigned string_id);

  BOOL OnInitDialog() override;
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override;

  std::vector<std::string> args_;
  ProductControl* control_;
  UINT icon_ = 0;
  bool worked_ = false;
};
