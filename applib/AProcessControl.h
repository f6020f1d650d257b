// AProcessControl: starts, finds, shows and stops the product's programs,
// and the process-control message scheme: WM_APP+n whose wParam and lParam
// both carry the check value 0xC0000 + n (the show messages carry 0).
//
// Programs are our executables in the install folder (AppPath), known by
// executable name (compared without regard to case) and window title. A
// program is ended only by process id and only when it is this user's; a
// program counts as ended when no process of this user bears its name and
// its window is gone. Programs start with an argument vector, never a shell.
// While a stop waits for a program to end, the calling thread answers the
// messages sent to it, so that a program whose end sends to it is not held
// up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "applib/export.h"
#include "common/indexer_title.h"
#include "platform/mfc/CString.h"
#include "platform/win_types.h"

class TIVLIB_EXPORT AProcessControl {
 public:
  enum CallerKind : uint32_t { kIndexer = 0, kHub = 1, kStartup = 2, kOther = 3 };

  // Messages of the scheme (WM_APP + n). These numbers are what the
  // programs answer; do not change them.
  static constexpr UINT kBrindoQuit = 0x8001;
  static constexpr UINT kTivGuiQuit = 0x8007;
  static constexpr UINT kTivRunQuit = 0x8008;
  static constexpr UINT kZentaHubQuit = 0x800E;
  static constexpr UINT kBrindoShowOptions = 0x800F;
  static constexpr UINT kZentaHubShowBar = 0x8010;
  static constexpr UINT kBrindoShowAbout = 0x8012;
  static constexpr DWORD CheckValue(UINT message) { return 0xC0000 + (message - 0x8000); }

  // Executable names.
  static constexpr char kIndexerName[] = "TIV_BRINDO";
  static constexpr char kHubName[] = "ZentaHub";
  static constexpr char kConverterName[] = "TIV_QUILL";
  static constexpr char kOldGuiName[] = "tiv_gui";
  static constexpr char kStartupName[] = "TIV_STARTUP";
  static constexpr char kLauncherName[] = "TIV_RUN";
  // Window titles.
  static constexpr const char* kIndexerTitle = tiv_cmn::kIndexerTitle;
  static constexpr char kLauncherTitle[] = "Lumora Trovix - Run";
  static constexpr char kOldGuiTitle[] = "Lumora Solo 97";
  static constexpr char kHubTitle[] = "Lumora Trovix";

  // The caller kind comes from this program's file name.
  AProcessControl();
  // The caller kind comes from `module_path` (for tests and tools).
  explicit AProcessControl(const std::string& module_path);

  // 1 when every stop step succeeded.
  int terminateProcs();
  // Starts the indexer (unless this is the indexer) with the command line
  // split into arguments, then the hub unless Zentabar "cStartZentaBar"
  // holds a value other than 1. 0 when a start failed.
  int startProcs(const char* command_line);
  int startZB();
  // Sends ZentaHubShowBar; 1 when the hub window was found.
  int showZB();
  bool showConfigure();
  bool showAbout();
  int isRunning();

  CallerKind callerKind() const { return caller_; }

  // How long a stop waits for a program to end: up to `rounds` waits of
  // `step_ms` (default 20 of 1000 ms). For tests.
  static void SetStopWait(uint32_t step_ms, uint32_t rounds);

  // The command line as arguments (platform/kernel/command_line.h): split at
  // blanks and tabs, a double-quoted part kept together without its quotes,
  // a backslash-escaped quote kept.
  static std::vector<std::string> SplitCommandLine(const char* command_line);

 private:
  int runProgram(const char* name, const std::vector<std::string>& args);
  // kill_name: the executable to end when asking did not help (may be null);
  // exe_name: the executable whose end is awaited (may be null).
  int stopProc(const char* kill_name, const char* exe_name, const char* title, UINT message,
               DWORD check);
  bool procEnded(const char* exe_name, const char* title);
  bool waitEnded(const char* exe_name, const char* title);

  CallerKind caller_;
  std::string install_folder_;
};

// C exports for programs that load the library by name; each returns 1 or 0.
extern "C" {
TIVLIB_EXPORT int start_procs(const char* command_line);
TIVLIB_EXPORT int terminate_procs();
TIVLIB_EXPORT int is_tiv_running();
TIVLIB_EXPORT int show_ZB();
TIVLIB_EXPORT int start_ZB();
}
