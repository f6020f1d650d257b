// CUinstallApp: the uninstaller. Its arguments are the setup's uninstall
// command, one argument each as started (no shell, no PATH search).
//
// After the user confirms (Yes is the default): without a command it only
// tells to use the system's program removal; with one it lets the helper
// library clean up, then starts the command. A command whose first word is
// not the absolute path of an existing program cannot start, and the
// uninstaller removes the product itself (manual_removal.h); so
// "TIV_UINSTALL remove" removes the product where no setup program exists.
// A started setup gets Enter in its own "Confirm File Deletion" window,
// never in another process's window of that title.
//
// After a removal, report() is one line for the terminal: what was removed,
// and the folders the product made that it kept because they hold the
// person's files (a mail folder with a sent reply).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CUinstallApp {
 public:
  explicit CUinstallApp(std::vector<std::string> command) : command_(std::move(command)) {}

  void InitInstance();

  // The line that tells what the removal did; empty when nothing was
  // removed.
  const std::string& report() const { return report_; }

  // The helper library; by default libUnsetlib.so beside this program.
  std::string unsetlib_path;
  // The common library, whose loader finds the language library; by
  // default libTIV_CMN.so beside this program.
  std::string common_path;
  // Looks for the setup's confirmation box, and the wait before each.
  int looks = 5;
  uint32_t look_ms = 30;

 private:
  void CallUnsetlib() const;
  void ShowAndRemove();
  bool StartSetup() const;

  std::vector<std::string> command_;
  std::string report_;
};
