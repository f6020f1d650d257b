// The connection state and the workaround decision (see the header).
#include "applib/AOfflineWorkaroundReq.h"

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "applib/ADefaultBrowser.h"
#include "applib/ARegEdit.h"
#include "applib/CNetscapeBrowser.h"
#include "platform/message_box.h"

namespace {

constexpr char kCaption[] = "Lumora Trovix";
// String 4 of the library's resources.
constexpr char kNavigatorQuestion[] =
    "Lumora Trovix has detected that you are running\nNetscape Navigator 4 with it set to Ask "
    "whether it starts\nin online or offline mode.\n\nTo optimize performance Trovix needs to "
    "know if your\nmachine is currently on a Local Area Network or using a modem.\n\nAre you "
    "currently on a Local Area Network?";

struct ProcessState {
  std::mutex mu;
  OfflineProbes probes;                  // guarded by mu
  std::optional<bool> navigator_answer;  // guarded by mu
  bool not_reported = true;              // guarded by mu
  std::optional<bool> explorer_present;  // guarded by mu
};

ProcessState& State() {
  static ProcessState state;
  return state;
}

OfflineProbes Probes() {
  std::lock_guard<std::mutex> lock(State().mu);
  return State().probes;
}

bool ComputeNavigatorAnswer(const OfflineProbes& probes) {
  CNetscapeBrowser navigator;
  if (navigator.Initialize() == 0 || navigator.GetVersion() < 4.0f) return false;
  switch (navigator.StartupMode()) {
    case CNetscapeBrowser::Offline:
      return true;
    case CNetscapeBrowser::Ask:
      if (probes.inet_is_offline) return probes.inet_is_offline();
      // No means a modem: the workaround is needed.
      return MessageBox(0, kNavigatorQuestion, kCaption, MB_YESNO | MB_ICONQUESTION) == IDNO;
    default:
      return false;
  }
}

bool ExplorerPresent() {
  ARegEdit key("Software\\Microsoft\\Internet Explorer", HKEY_LOCAL_MACHINE, 0);
  return key["IVer"].GetString() == "103" || key["Version"].IsDefined();
}

bool AutodialEnabled() {
  ARegEdit key("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", HKEY_CURRENT_USER,
               0);
  std::unique_ptr<BYTE[]> data(static_cast<BYTE*>(key["EnableAutodial"]));
  return data != nullptr && data[0] == 1;
}

}  // namespace

void SetOfflineProbes(OfflineProbes probes) {
  std::lock_guard<std::mutex> lock(State().mu);
  State().probes = std::move(probes);
}

void AOfflineWorkaroundReq::ResetProcessState() {
  std::lock_guard<std::mutex> lock(State().mu);
  State().navigator_answer.reset();
  State().not_reported = true;
  State().explorer_present.reset();
}

void AOfflineWorkaroundReq::ProbeConnection() {
  const OfflineProbes probes = Probes();
  if (probes.internet_get_connected_state) {
    uint32_t flags = 0;
    const bool connected = probes.internet_get_connected_state(&flags);
    modem_ = (flags & 1) != 0 ? 1 : 0;
    offline_ = connected ? 0 : 1;
    source_ = 1;
  }
  int entries = 0;  // 0 not asked, 1 the phone book has entries, 2 none
  bool dialed_up = false;
  if (probes.ras_enum_entries) {
    entries = probes.ras_enum_entries() != 0 ? 1 : 2;
    if (entries == 1 && probes.ras_connection_states) {
      for (uint32_t status : probes.ras_connection_states()) {
        if (status == kRasConnected) {
          dialed_up = true;
          break;
        }
      }
    }
  }
  if (entries == 1 && dialed_up) {
    modem_ = 1;
    offline_ = 0;
    source_ = 2;
  } else if (entries != 1 && source_ == 0) {
    // No dial-up entries: a network connection is assumed.
    modem_ = 0;
    offline_ = 0;
    source_ = 2;
  }
}

AOfflineWorkaroundReq::AOfflineWorkaroundReq(bool force) {
  ProbeConnection();
  if (offline_ == 0 && source_ == 2) return;
  if (offline_ == 1) {
    required_ = true;
    if (force) return;
  }
  switch (ADefaultBrowser::GetDefaultBrowser()) {
    case ADefaultBrowser::Navigator: {
      // The question may wait for a person: it is asked without the lock,
      // and only the first answer is kept.
      bool known;
      {
        std::lock_guard<std::mutex> lock(State().mu);
        known = State().navigator_answer.has_value();
      }
      if (!known) {
        const bool computed = ComputeNavigatorAnswer(Probes());
        std::lock_guard<std::mutex> lock(State().mu);
        if (!State().navigator_answer.has_value()) State().navigator_answer = computed;
      }
      std::lock_guard<std::mutex> lock(State().mu);
      required_ = false;
      if (*State().navigator_answer && (force || State().not_reported)) {
        State().not_reported = false;
        required_ = true;
      }
      break;
    }
    case ADefaultBrowser::InternetExplorer: {
      if (source_ == 1) {
        required_ = offline_ == 1;
        break;
      }
      bool present;
      {
        std::lock_guard<std::mutex> lock(State().mu);
        if (!State().explorer_present.has_value()) State().explorer_present = ExplorerPresent();
        present = *State().explorer_present;
      }
      required_ = present && AutodialEnabled();
      break;
    }
    default:
      if (force) required_ = true;
      break;
  }
}
