// The tray's update offer; see update_offer.h.
#include "indexer/update_offer.h"

#include <optional>

#include "applib/AProcessControl.h"
#include "common/reg_helpers.h"
#include "indexer/brindo_strings.h"
#include "indexer/options_host.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/kit/kit.h"

namespace brindo {

namespace {

constexpr char kInstallSwitch[] = "-install";

std::string Setting(const char* name, std::string (*fallback)()) {
  CString value;
  if (GetRegValue(kProductRoot, name, value) && !value.IsEmpty()) return value.str();
  return fallback();
}

INT Show(HWND owner, const std::string& text, UINT type) {
  return MessageBox(owner, text.c_str(), IndexerString(kStrAppName), type);
}

}  // namespace

WaitingUpdate FindWaitingUpdate(const std::string& base_folder) {
  WaitingUpdate update;
  update.kit_folder = base_folder + "/cd";
  if (!lumora::KitWaiting(update.kit_folder, base_folder + "/sys")) return update;
  const std::string list = update.kit_folder + "/" + lumora::kKitManifestName;
  const std::optional<std::string> text = lumora::ReadRegularFile(list, lumora::kKitManifestMax);
  const std::optional<lumora::KitManifest> manifest =
      text ? lumora::ParseKitManifest(*text) : std::nullopt;
  if (!manifest) {
    update.state = WaitingUpdate::kDamaged;
    return update;
  }
  update.state = WaitingUpdate::kWaiting;
  update.version = manifest->version;
  return update;
}

void OfferUpdate(HWND owner) {
  using indexer::InsertArgs;
  const WaitingUpdate update = FindWaitingUpdate(Setting("BasePath", lumora::DefaultDataDir));
  switch (update.state) {
    case WaitingUpdate::kNone:
      Show(owner, IndexerString(kStrUpdateNone), MB_OK | MB_ICONINFORMATION);
      return;
    case WaitingUpdate::kDamaged:
      Show(owner, InsertArgs(IndexerString(kStrUpdateDamaged), {update.kit_folder}),
           MB_OK | MB_ICONWARNING);
      return;
    case WaitingUpdate::kWaiting:
      break;
  }
  // No is the default: a box that nobody answers installs nothing.
  if (Show(owner, InsertArgs(IndexerString(kStrUpdateWaiting), {update.version, update.kit_folder}),
           MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION) != IDYES) {
    return;
  }
  // The start-up program outlives this one: it stops the product first.
  const std::string app = Setting("AppPath", lumora::DefaultAppDir);
  const std::string startup = app + "/" + AProcessControl::kStartupName;
  std::string error;
  if (!lumora::Process::Start({startup, kInstallSwitch}, app, &error)) {
    Show(owner, InsertArgs(IndexerString(kStrUpdateNotStarted), {error}), MB_OK | MB_ICONSTOP);
  }
}

}  // namespace brindo
