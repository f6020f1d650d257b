#include "platform/shell/shell_open.h"

#include <mutex>
#include <utility>

#include "platform/kernel/process.h"

namespace lumora {
namespace {

std::mutex& OpenerMutex() {
  static std::mutex mu;
  return mu;
}

ShellOpener& Opener() {
  static ShellOpener opener;  // guarded by OpenerMutex()
  return opener;
}

ShellOpener CurrentOpener() {
  std::lock_guard<std::mutex> lock(OpenerMutex());
  return Opener();
}

std::optional<Process> StartSystemOpener(const std::string& url) {
  // "--" is not understood by xdg-open; callers pass URLs, never options.
  if (url.empty() || url[0] == '-') return std::nullopt;
  return Process::Start({"xdg-open", url});
}

}  // namespace

bool ShellOpen(const std::string& url) {
  const ShellOpener opener = CurrentOpener();
  return opener ? opener(url) : StartSystemOpener(url).has_value();
}

OpenOutcome ShellOpenFile(const std::string& path, uint32_t verdict_ms) {
  if (const ShellOpener opener = CurrentOpener()) {
    return opener(path) ? OpenOutcome::kOpened : OpenOutcome::kNotStarted;
  }
  std::optional<Process> process = StartSystemOpener(path);
  if (!process) return OpenOutcome::kNotStarted;
  if (process->Wait(verdict_ms) != WAIT_OBJECT_0) return OpenOutcome::kOpened;
  return process->ExitCode() == 0 ? OpenOutcome::kOpened : OpenOutcome::kNoProgram;
}

ShellOpener SetShellOpener(ShellOpener opener) {
  std::lock_guard<std::mutex> lock(OpenerMutex());
  return std::exchange(Opener(), std::move(opener));
}

}  // namespace lumora
