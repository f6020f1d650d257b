// Icons of the MAPI agent's objects (see object_icon.h).
#include "agents/mapi/agent/object_icon.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "agents/mapi/agent/agent_log.h"
#include "platform/files/dir_walk.h"
#include "platform/files/paths.h"
#include "platform/files/tempfile.h"
#include "platform/shell/system_image_list.h"

namespace mapi_agent {
namespace {

// The extension that names the mail message type.
constexpr char kMessageExtension[] = "eml";

// The extension under which an attachment is a message.
bool IsMessageExtension(const std::string& extension) {
  if (extension.size() != 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if ((extension[i] | 0x20) != "msg"[i]) return false;
  }
  return true;
}

// Asks the shell about a new empty file "tivtemp0.<extension>" in a new
// private folder, large then small, and removes both again.
std::optional<ObjectIcons> Probe(const std::string& extension) {
  const std::string base = lumora::RuntimeDir();
  if (base.empty() || !lumora::IsPrivateToUser(base)) return std::nullopt;
  const std::string folder = lumora::MakeTempDir(base, "icon-");
  if (folder.empty()) return std::nullopt;
  // The folder is new and ours alone: the first name is free.
  const std::string path = folder + "/tivtemp0." + extension;
  std::optional<ObjectIcons> icons;
  if (lumora::CreateNewFile(path) == lumora::CreateResult::kCreated) {
    SHFILEINFO large{};
    SHFILEINFO small{};
    if (SHGetFileInfo(path.c_str(), 0, &large, sizeof large,
                      SHGFI_SYSICONINDEX | SHGFI_LARGEICON) != 0 &&
        SHGetFileInfo(path.c_str(), 0, &small, sizeof small,
                      SHGFI_SYSICONINDEX | SHGFI_SMALLICON) != 0)
      icons = ObjectIcons{large.iIcon, small.iIcon};
    lumora::RemoveOwnFile(path);
  }
  std::error_code ec;
  std::filesystem::remove(folder, ec);
  if (!icons) MA_LOG("getObjectIcon: no system icon for the type of '.%s'", extension.c_str());
  return icons;
}

}  // namespace

ObjectIcons MessageIcons() {
  static std::mutex mu;
  static ObjectIcons cached{-1, -1};  // guarded by mu; -1 until the probe succeeded
  // Held across the probe, so that it runs once however many ask at once.
  std::lock_guard<std::mutex> lock(mu);
  if (cached.large == -1) {
    const auto icons = Probe(kMessageExtension);
    if (!icons) return ObjectIcons{};
    cached = *icons;
  }
  return cached;
}

ObjectIcons AttachmentIcons(const std::string& extension) {
  if (extension.empty() || extension.find('/') != std::string::npos) return ObjectIcons{};
  if (IsMessageExtension(extension)) return MessageIcons();
  return Probe(extension).value_or(ObjectIcons{});
}

}  // namespace mapi_agent
