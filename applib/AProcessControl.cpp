#include "applib/AProcessControl.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>

#include "common/reg_helpers.h"
#include "platform/files/fs.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/process.h"
#include "platform/text_case.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

std::atomic<uint32_t> stop_step_ms{1000};
std::atomic<uint32_t> stop_rounds{20};

AProcessControl::CallerKind KindOf(const std::string& module_path) {
  const std::string name = std::filesystem::path(module_path).filename().string();
  if (lumora::AsciiEqualNoCase(name, AProcessControl::kIndexerName))
    return AProcessControl::kIndexer;
  if (lumora::AsciiEqualNoCase(name, AProcessControl::kHubName)) return AProcessControl::kHub;
  if (lumora::AsciiEqualNoCase(name, AProcessControl::kStartupName))
    return AProcessControl::kStartup;
  return AProcessControl::kOther;
}

bool WindowExists(const char* title) { return FindWindow(nullptr, title) != 0; }

}  // namespace

AProcessControl::AProcessControl() : AProcessControl(lumora::ModuleFileName(nullptr)) {}

AProcessControl::AProcessControl(const std::string& module_path) : caller_(KindOf(module_path)) {
  CString app;
  if (GetRegValue(kProductRoot, "AppPath", app)) install_folder_ = app.str();
}

void AProcessControl::SetStopWait(uint32_t step_ms, uint32_t rounds) {
  stop_step_ms = step_ms;
  stop_rounds = rounds;
}

std::vector<std::string> AProcessControl::SplitCommandLine(const char* command_line) {
  return lumora::SplitCommandLine(command_line);
}

int AProcessControl::runProgram(const char* name, const std::vector<std::string>& args) {
  if (install_folder_.empty() ||
      lumora::StatPath(install_folder_) != lumora::PathKind::kDirectory) {
    return 0;
  }
  std::vector<std::string> argv{install_folder_ + "/" + name};
  argv.insert(argv.end(), args.begin(), args.end());
  // The child is reaped by the platform when its object goes.
  return lumora::Process::Start(argv, install_folder_).has_value() ? 1 : 0;
}

int AProcessControl::startZB() { return runProgram(kHubName, {}); }

int AProcessControl::startProcs(const char* command_line) {
  int result = 1;
  if (caller_ != kIndexer) result = runProgram(kIndexerName, SplitCommandLine(command_line));
  uint32_t start_bar = 1;
  const CString bar_key = CString(kProductRoot) + "\\Zentabar";
  if (GetRegValue(bar_key, "cStartZentaBar", &start_bar) && start_bar != 1) return result;
  return startZB() && result ? 1 : 0;
}

int AProcessControl::showZB() {
  HWND hub = FindWindow(nullptr, kHubTitle);
  if (hub == 0) return 0;
  SendMessage(hub, kZentaHubShowBar, 0, 0);
  return 1;
}

bool AProcessControl::showConfigure() {
  HWND indexer = FindWindow(nullptr, kIndexerTitle);
  return indexer != 0 && PostMessage(indexer, kBrindoShowOptions, 0, 0);
}

bool AProcessControl::showAbout() {
  HWND indexer = FindWindow(nullptr, kIndexerTitle);
  return indexer != 0 && PostMessage(indexer, kBrindoShowAbout, 0, 0);
}

int AProcessControl::isRunning() {
  if (caller_ == kIndexer || caller_ == kHub) return 1;
  if (WindowExists(kIndexerTitle) || WindowExists(kLauncherTitle) ||
      !lumora::FindProcessesByName(kConverterName).empty() || WindowExists(kOldGuiTitle) ||
      WindowExists(kHubTitle)) {
    return 1;
  }
  return 0;
}

bool AProcessControl::procEnded(const char* exe_name, const char* title) {
  if (title != nullptr && WindowExists(title)) return false;
  return exe_name == nullptr || lumora::FindProcessesByName(exe_name).empty();
}

bool AProcessControl::waitEnded(const char* exe_name, const char* title) {
  const uint32_t rounds = stop_rounds, step = stop_step_ms;
  for (uint32_t i = 0;; ++i) {
    if (procEnded(exe_name, title)) return true;
    if (i == rounds) return false;
    // A program that ends may first send to this thread's windows (the
    // bar's end asks every window to run its loop once): it is answered
    // here, or it would wait out its bound before it could end.
    lumora::RunSentMessages(step);
  }
}

int AProcessControl::stopProc(const char* kill_name, const char* exe_name, const char* title,
                              UINT message, DWORD check) {
  if (title != nullptr) {
    HWND window = FindWindow(nullptr, title);
    if (window != 0) SendMessage(window, message, check, check);
    if (waitEnded(exe_name, title)) return 1;
  }
  if (kill_name == nullptr) return 0;
  bool failed = false;
  for (pid_t pid : lumora::FindProcessesByName(kill_name)) {
    const LONG rc = lumora::EndProcess(pid);
    // A process that ended meanwhile is gone, not a failure.
    if (rc != ERROR_SUCCESS && rc != ERROR_INVALID_PARAMETER) failed = true;
  }
  if (failed) return 0;
  return waitEnded(exe_name, nullptr) && procEnded(exe_name, title) ? 1 : 0;
}

int AProcessControl::terminateProcs() {
  int ok = 1;
  if (caller_ != kIndexer) {
    ok &= stopProc(kIndexerName, kIndexerName, kIndexerTitle, kBrindoQuit, CheckValue(kBrindoQuit));
  }
  ok &= stopProc(nullptr, kLauncherName, kLauncherTitle, kTivRunQuit, CheckValue(kTivRunQuit));
  ok &= stopProc(kConverterName, kConverterName, nullptr, 0, 0);
  ok &= stopProc(kOldGuiName, kOldGuiName, kOldGuiTitle, kTivGuiQuit, CheckValue(kTivGuiQuit));
  if (caller_ != kHub) {
    ok &= stopProc(nullptr, kHubName, kHubTitle, kZentaHubQuit, CheckValue(kZentaHubQuit));
  }
  SendMessage(HWND_BROADCAST, WM_NULL, 0, 0);
  return ok;
}

// No exception crosses the C exports.
namespace {

template <typename F>
int Guarded(F f) {
  try {
    return f() ? 1 : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

extern "C" {

int start_procs(const char* command_line) {
  return Guarded([&] { return AProcessControl().startProcs(command_line); });
}
int terminate_procs() {
  return Guarded([] { return AProcessControl().terminateProcs(); });
}
int is_tiv_running() {
  return Guarded([] { return AProcessControl().isRunning(); });
}
int show_ZB() {
  return Guarded([] { return AProcessControl().showZB(); });
}
int start_ZB() {
  return Guarded([] { return AProcessControl().startZB(); });
}
}
