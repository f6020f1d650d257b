#include "platform/shell_open.h"

#include <mutex>
#include <utility>

#include "platform/process.h"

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

bool SystemOpen(const std::string& url) {
  // "--" is not understood by xdg-open; callers pass URLs, never options.
  if (url.empty() || url[0] == '-') return false;
  return Process::Start({"xdg-open", url}).has_value();
}

}  // namespace

bool ShellOpen(const std::string& url) {
  ShellOpener opener;
  {
    std::lock_guard<std::mutex> lock(OpenerMutex());
    opener = Opener();
  }
  return opener ? opener(url) : SystemOpen(url);
}

ShellOpener SetShellOpener(ShellOpener opener) {
  std::lock_guard<std::mutex> lock(OpenerMutex());
  return std::exchange(Opener(), std::move(opener));
}

}  // namespace lumora
