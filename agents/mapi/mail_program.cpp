// Handing messages to the mail program (see mail_program.h).
#include "agents/mapi/mail_program.h"

#include <filesystem>
#include <system_error>

#include "platform/fd.h"
#include "platform/paths.h"
#include "platform/shell_open.h"
#include "platform/tempfile.h"

namespace mapi {

std::string MailViewFolder() {
  // The opener is handed paths under this folder; an absolute one can never
  // be read as an option, whatever the attachment is called.
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::absolute(lumora::RuntimeDir() + "/mail-view", ec);
  return ec ? std::string() : folder.string();
}

std::string NewShowFolder() {
  const std::string base = MailViewFolder();
  if (base.empty() || !lumora::MakeDirs(base) || !lumora::IsPrivateToUser(base))
    return std::string();
  return lumora::MakeTempDir(base, "show-");
}

std::optional<lumora::TempFile> NewFileIn(const std::string& folder, const std::string& name) {
  auto temp = lumora::MakeTempFile(folder, ".part-");
  if (!temp) return std::nullopt;
  std::error_code ec;
  const std::string path = folder + "/" + name;
  // The folder is ours and was empty: nothing of that name is there to
  // be replaced.
  if (std::filesystem::exists(path, ec) || ec) return std::nullopt;
  std::filesystem::rename(temp->path, path, ec);
  if (ec) {
    lumora::RemoveOwnFile(temp->path);
    return std::nullopt;
  }
  temp->path = path;
  return temp;
}

HRESULT OpenInMailProgram(IMessage* message) {
  std::string bytes;
  HRESULT hr = HrGetMessageRfc822(message, &bytes);
  if (FAILED(hr)) return hr;
  const std::string folder = NewShowFolder();
  std::optional<lumora::TempFile> file;
  if (folder.empty() || !(file = NewFileIn(folder, "message.eml")) ||
      lumora::WriteFull(file->fd.get(), bytes.data(), bytes.size()) !=
          static_cast<ssize_t>(bytes.size())) {
    return E_FAIL;
  }
  file->fd.reset();
  return lumora::ShellOpen(file->path) ? S_OK : E_FAIL;
}

}  // namespace mapi
