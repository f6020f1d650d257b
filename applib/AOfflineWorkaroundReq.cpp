// The connection state and the workaround decision (see the header).
#include "applib/AOfflineWorkaroundReq.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "applib/ADefaultBrowser.h"
#include "applib/ARegEdit.h"
#include "applib/CNetscapeBrowser.h"
#include "platform/controls/message_box.h"
#include "platform/files/fs.h"
#include "platform/files/tempfile.h"

namespace {

constexpr char kCaption[] = "Lumora Trovix";
// String 4 of the library's resources.
constexpr char kNavigatorQuestion[] =
    "Lumora Trovix has detected that you are running\nNetscape Navigator 4 with it set to Ask "
    "whether it starts\nin online or offline mode.\n\nTo optimize performance Trovix needs to "
    "know if your\nmachine is currently on a Local Area Network or using a modem.\n\nAre you "
    "currently on a Local Area Network?";

// Route flags of the kernel's tables.
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;
// Lines read from one kernel table at most.
constexpr int kTableLinesMax = 100000;

std::vector<std::string> TableLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; lines.size() < kTableLinesMax && std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

bool AllZeros(const std::string& hex) {
  return !hex.empty() && hex.find_first_not_of('0') == std::string::npos;
}

unsigned long Hex(const std::string& text) { return strtoul(text.c_str(), nullptr, 16); }

// What the route tables say: a default route, and the links that carry a
// route.
struct Routes {
  bool default_route = false;
  std::set<std::string> links;
};

Routes ReadRoutes(const std::string& proc_net) {
  Routes routes;
  // Iface Destination Gateway Flags RefCnt Use Metric Mask ..., a header
  // line first.
  const std::vector<std::string> v4 = TableLines(proc_net + "/route");
  for (size_t i = 1; i < v4.size(); ++i) {
    std::istringstream fields(v4[i]);
    std::string link, destination, gateway, flags, refcnt, use, metric, mask;
    if (!(fields >> link >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    if ((Hex(flags) & kRouteUp) == 0) continue;
    routes.links.insert(link);
    if (AllZeros(destination) && AllZeros(mask)) routes.default_route = true;
  }
  // Destination, prefix length, source, its length, next hop, metric,
  // reference count, use, flags, link; no header.
  for (const std::string& line : TableLines(proc_net + "/ipv6_route")) {
    std::istringstream fields(line);
    std::string destination, length, source, source_length, next_hop, metric, refcnt, use, flags,
        link;
    if (!(fields >> destination >> length >> source >> source_length >> next_hop >> metric >>
          refcnt >> use >> flags >> link)) {
      continue;
    }
    const unsigned long bits = Hex(flags);
    if ((bits & kRouteUp) == 0 || (bits & kRouteReject) != 0 || link == "lo") continue;
    routes.links.insert(link);
    if (AllZeros(destination) && AllZeros(length)) routes.default_route = true;
  }
  return routes;
}

// The names of the network links: "dev" has two header lines, then
// "<name>: <counters>".
std::vector<std::string> Links(const std::string& proc_net) {
  std::vector<std::string> links;
  const std::vector<std::string> lines = TableLines(proc_net + "/dev");
  for (size_t i = 2; i < lines.size(); ++i) {
    const size_t colon = lines[i].find(':');
    if (colon == std::string::npos) continue;
    std::istringstream name(lines[i].substr(0, colon));
    std::string link;
    if (name >> link) links.push_back(link);
  }
  return links;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

struct ProcessState {
  std::mutex mu;
  OfflineProbes probes = LinuxOfflineProbes();  // guarded by mu
  std::optional<bool> navigator_answer;         // guarded by mu
  bool not_reported = true;                     // guarded by mu
  std::optional<bool> explorer_present;         // guarded by mu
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
      if (probes.inet_is_offline && probes.inet_is_offline()) return true;
      // Online, or no offline test: the person is asked. No means a modem:
      // the workaround is needed.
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

OfflineProbes LinuxOfflineProbes(const std::string& proc_net, const std::string& peers) {
  OfflineProbes probes;
  probes.inet_is_offline = [proc_net] { return !ReadRoutes(proc_net).default_route; };
  probes.internet_get_connected_state = [proc_net](uint32_t* flags) {
    *flags = 0;
    for (const std::string& link : Links(proc_net)) {
      if (StartsWith(link, "ppp") || StartsWith(link, "wwan")) *flags |= 1;
    }
    return ReadRoutes(proc_net).default_route;
  };
  probes.ras_enum_entries = [peers] {
    uint32_t entries = 0;
    for (const std::string& name : lumora::ListFolder(peers)) {
      if (name[0] != '.' && lumora::StatPath(peers + "/" + name) == lumora::PathKind::kFile) {
        ++entries;
      }
    }
    return entries;
  };
  probes.ras_connection_states = [proc_net] {
    const Routes routes = ReadRoutes(proc_net);
    std::vector<uint32_t> states;
    for (const std::string& link : Links(proc_net)) {
      if (!StartsWith(link, "ppp")) continue;
      states.push_back(routes.links.count(link) != 0 ? AOfflineWorkaroundReq::kRasConnected : 0);
    }
    return states;
  };
  return probes;
}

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
      // Any other browser is the one the opener picks: none of those has a
      // start-up offline mode that refuses the local server, so only the
      // connection state decides (above). A copy of the page in a file
      // would lose the server's links and its headers.
      break;
  }
}
