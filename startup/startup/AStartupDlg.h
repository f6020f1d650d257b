// AStartupDlg: the start-up program's one pass at log-on: the pending
// reboot, the proxy exceptions, the request-file type, the protection
// rules, the stop before an installation ("-install"), a waiting update
// kit, and last the start of the product through the application library.
//
// Switches are whole arguments: "-install" exactly, "-reboot" in any case.
// The command line handed on to start_procs is the arguments joined so that
// the library splits them back unchanged.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "startup/startup/product_control.h"

class AStartupDlg {
 public:
  // `control`: the application library's exports; null loads them from
  // AppPath.
  AStartupDlg(std::vector<std::string> args, ProductControl* control = nullptr);

  // Runs the pass once.
  void Work();

  // Free-space probe and locked-file pass wait of kit installations.
  std::function<bool(const std::string& path, uint64_t* bytes)> free_space;
  uint32_t locked_pass_ms = 100;

  // Arguments joined with blanks, those with a blank, a tab or nothing
  // quoted.
  static std::string JoinCommandLine(const std::vector<std::string>& args);

 private:
  bool HasSwitch(const char* name, bool any_case) const;
  // Asks the reboot question; the pass ends after it whatever the answer.
  void AskReboot(unsigned string_id);

  std::vector<std::string> args_;
  ProductControl* control_;
};
