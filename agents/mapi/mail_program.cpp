// Handing messages and attachments to the user's programs (see
// mail_program.h).
#include "agents/mapi/mail_program.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/files/fd.h"
#include "platform/shell/shell_open.h"

namespace mapi {

namespace {

// How long an opener has to say it found no program before it counts as
// having opened the file.
constexpr uint32_t kOpenerVerdictMs = 2000;

}  // namespace

HRESULT OpenInMailProgram(IMessage* message) {
  std::string bytes;
  HRESULT hr = HrGetMessageRfc822(message, &bytes);
  if (FAILED(hr)) return hr;
  return lumora::ShowCopy(bytes, "message.eml") ? S_OK : E_FAIL;
}

bool OpenWithApplication(const std::string& path) {
  const lumora::OpenOutcome outcome = lumora::ShellOpenFile(path, kOpenerVerdictMs);
  if (outcome != lumora::OpenOutcome::kNoProgram) return outcome == lumora::OpenOutcome::kOpened;
  const std::filesystem::path original(path);
  auto copy = NewFileIn(original.parent_path().string(), original.filename().string() + ".txt");
  if (!copy) return false;
  std::ifstream in(path, std::ios::binary);
  char piece[65536];
  bool written = in.good();
  while (written && in) {
    in.read(piece, sizeof piece);
    const auto n = static_cast<size_t>(in.gcount());
    written = n == 0 || lumora::WriteFull(copy->fd.get(), piece, n) == static_cast<ssize_t>(n);
  }
  copy->fd.reset();
  return written && !in.bad() &&
         lumora::ShellOpenFile(copy->path, kOpenerVerdictMs) == lumora::OpenOutcome::kOpened;
}

}  // namespace mapi
