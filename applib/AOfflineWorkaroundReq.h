// AOfflineWorkaroundReq: does the machine reach the network through a
// modem, or is it offline, so that the toolbar program must work around a
// browser that starts offline? It combines the connection probes, the
// default browser, Navigator's start-up mode, Internet Explorer's autodial
// setting and, when nothing else decides, a question to the user.
//
// The system's connection probes (the connected-state call, the dial-up
// phone book and connections, the offline test) are procedures of
// OfflineProbes. The product uses LinuxOfflineProbes; tests script their
// own, and an empty procedure gives no answer, as a missing library does.
//
// A browser that is neither Navigator nor Internet Explorer (the one the
// opener picks) needs the workaround only when the machine is offline.
//
// Process-wide and kept until the process ends: the Navigator answer, the
// flag that it has not been reported yet, and whether Internet Explorer is
// present.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "applib/export.h"

struct TIVLIB_EXPORT OfflineProbes {
  // The connected-state call: its result (true: connected) and flags word,
  // bit 0 set when the connection uses a modem.
  std::function<bool(uint32_t* flags)> internet_get_connected_state;
  // The number of dial-up phone-book entries.
  std::function<uint32_t()> ras_enum_entries;
  // The status of every active dial-up connection (0x2000: connected);
  // needs both connection procedures.
  std::function<std::vector<uint32_t>()> ras_connection_states;
  // The offline test: true when the system is offline.
  std::function<bool()> inet_is_offline;
};

// Replaces the probes (empty procedures: none available).
TIVLIB_EXPORT void SetOfflineProbes(OfflineProbes probes);

// The probes of a Linux system, read afresh at each call from the kernel's
// tables in `proc_net` ("route", "ipv6_route", "dev") and the dial-up
// peers folder `peers`:
//   - offline: there is no default route (IPv4, or IPv6 other than the
//     rejecting ones of the loopback link);
//   - connected state: a default route exists; flags bit 0 when a ppp or
//     wwan link exists;
//   - phone-book entries: the regular files of `peers`;
//   - dial-up connections: one per ppp link, connected when a route goes
//     through it.
TIVLIB_EXPORT OfflineProbes LinuxOfflineProbes(const std::string& proc_net = "/proc/net",
                                               const std::string& peers = "/etc/ppp/peers");

class TIVLIB_EXPORT AOfflineWorkaroundReq {
 public:
  // Status of a dial-up connection that is up.
  static constexpr uint32_t kRasConnected = 0x2000;

  explicit AOfflineWorkaroundReq(bool force = false);

  bool IsRequired() const { return required_; }
  explicit operator const void*() const { return required_ ? this : nullptr; }

  // The connection state this object was computed from: modem and offline
  // 1 yes, 0 no, 2 unknown; source 0 nobody answered, 1 the connected-state
  // call, 2 the dial-up probe or the network default.
  int modem() const { return modem_; }
  int offline() const { return offline_; }
  int source() const { return source_; }

  // Forgets the process-wide answers, as a new process would.
  static void ResetProcessState();

 private:
  void ProbeConnection();

  int modem_ = 2;
  int offline_ = 2;
  int source_ = 0;
  bool required_ = false;
};
