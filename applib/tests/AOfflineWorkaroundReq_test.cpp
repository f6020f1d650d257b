#include "applib/AOfflineWorkaroundReq.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/testing/test_root.h"

namespace fs = std::filesystem;

namespace {

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// No browser settings and no probes; every box is recorded and answered.
class AOfflineWorkaroundReqTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot();
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/home/.cache").c_str(), 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    unsetenv("BROWSER");
    SetOfflineProbes({});
    AOfflineWorkaroundReq::ResetProcessState();
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r); });
    lumora::SetMessageBoxAnswerer(
        [this](const lumora::MessageBoxRecord&) -> std::optional<INT> { return answer_; });
  }
  void TearDown() override {
    SetOfflineProbes({});
    AOfflineWorkaroundReq::ResetProcessState();
    lumora::SetMessageBoxAnswerer(nullptr);
    lumora::SetMessageBoxSink(nullptr);
  }

  // Firefox stands in for Navigator 4; its profile starts as `mode` says.
  void DefaultNavigator(int mode) {
    Write(root_ + "/bin/firefox", "");
    Write(root_ + "/home/.mozilla/firefox/abc.default/prefs.js",
          "user_pref(\"offline.startup_mode\", " + std::to_string(mode) + ");\n");
    setenv("BROWSER", "firefox", 1);
  }
  void DefaultExplorer() { setenv("BROWSER", "chromium", 1); }

  std::string root_;
  std::vector<lumora::MessageBoxRecord> boxes_;
  INT answer_ = IDYES;
};

OfflineProbes NotConnected() {
  OfflineProbes probes;
  probes.internet_get_connected_state = [](uint32_t* flags) {
    *flags = 1;
    return false;
  };
  return probes;
}

TEST_F(AOfflineWorkaroundReqTest, ConnectionStateFromTheProbes) {
  static const struct {
    const char* what;
    int connected;  // -1: no connected-state call
    int entries;    // -1: no dial-up probe
    bool dialed_up;
    int modem, offline, source;
  } kCases[] = {
      {"nothing answers: a network is assumed", -1, -1, false, 0, 0, 2},
      {"no dial-up entries", -1, 0, false, 0, 0, 2},
      {"connected-state call alone", 1, -1, false, 1, 0, 1},
      {"not connected, dial-up entries without a connection", 0, 2, false, 1, 1, 1},
      {"a dial-up connection is up", 0, 2, true, 1, 0, 2},
      {"entries, no connection, no other answer", -1, 1, false, 2, 2, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    OfflineProbes probes;
    if (c.connected >= 0) {
      const bool connected = c.connected == 1;
      probes.internet_get_connected_state = [connected](uint32_t* flags) {
        *flags = 1;
        return connected;
      };
    }
    if (c.entries >= 0) {
      const uint32_t entries = static_cast<uint32_t>(c.entries);
      probes.ras_enum_entries = [entries] { return entries; };
      const bool up = c.dialed_up;
      probes.ras_connection_states = [up] {
        return std::vector<uint32_t>{1, up ? AOfflineWorkaroundReq::kRasConnected : 2u};
      };
    }
    SetOfflineProbes(probes);
    AOfflineWorkaroundReq req(false);
    EXPECT_EQ(req.modem(), c.modem);
    EXPECT_EQ(req.offline(), c.offline);
    EXPECT_EQ(req.source(), c.source);
  }
}

TEST_F(AOfflineWorkaroundReqTest, RequiredByStateBrowserAndForce) {
  // No dial-up entries and no connected-state call: never required.
  for (bool force : {false, true}) {
    DefaultExplorer();
    AOfflineWorkaroundReq req(force);
    EXPECT_FALSE(req.IsRequired());
    EXPECT_EQ(static_cast<const void*>(req), nullptr);
    EXPECT_EQ(req.offline(), 0);
    EXPECT_EQ(req.source(), 2);
  }
  // Connected, by the connected-state call: another browser (the opener's)
  // reaches the local server, forced or not.
  OfflineProbes connected;
  connected.internet_get_connected_state = [](uint32_t* flags) {
    *flags = 0;
    return true;
  };
  SetOfflineProbes(connected);
  unsetenv("BROWSER");
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    EXPECT_FALSE(AOfflineWorkaroundReq(force).IsRequired());
  }
  // Not connected, with force: required whatever the browser.
  SetOfflineProbes(NotConnected());
  unsetenv("BROWSER");
  EXPECT_TRUE(AOfflineWorkaroundReq(true).IsRequired());
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());  // no known browser: as probed
  DefaultExplorer();
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
  // Navigator starting online: its answer is false.
  DefaultNavigator(0);
  EXPECT_FALSE(AOfflineWorkaroundReq(false).IsRequired());
  AOfflineWorkaroundReq::ResetProcessState();
  DefaultNavigator(1);
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(AOfflineWorkaroundReqTest, ExplorerAutodialDecidesWithoutTheConnectedStateCall) {
  OfflineProbes probes;
  probes.ras_enum_entries = [] { return 1u; };  // entries, no connection: unknown
  SetOfflineProbes(probes);
  DefaultExplorer();
  EXPECT_FALSE(AOfflineWorkaroundReq(false).IsRequired());  // not present
  AOfflineWorkaroundReq::ResetProcessState();
  SetRegValue("Software\\Microsoft\\Internet Explorer", "IVer", CString("103"));
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS,
            RegCreateKey(HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", &k));
  const BYTE on[4] = {1, 0, 0, 0};
  RegSetValueEx(k, "EnableAutodial", 0, REG_BINARY, on, 4);
  RegCloseKey(k);
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
}

TEST_F(AOfflineWorkaroundReqTest, NavigatorSetToAskIsAskedOncePerProcess) {
  SetOfflineProbes(NotConnected());
  DefaultNavigator(2);
  answer_ = IDNO;  // not on a network: a modem
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Lumora Trovix");
  EXPECT_EQ(boxes_[0].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_NE(boxes_[0].text.find("Are you currently on a Local Area Network?"), std::string::npos);
  // The answer is kept: not asked again; only the first object reports it
  // unless forced.
  EXPECT_FALSE(AOfflineWorkaroundReq(false).IsRequired());
  EXPECT_TRUE(AOfflineWorkaroundReq(true).IsRequired());
  EXPECT_EQ(boxes_.size(), 1u);

  // The default answer, Yes, is a network.
  AOfflineWorkaroundReq::ResetProcessState();
  lumora::SetMessageBoxAnswerer(nullptr);
  EXPECT_FALSE(AOfflineWorkaroundReq(false).IsRequired());
  EXPECT_EQ(boxes_.size(), 2u);

  // The offline test, when it exists, answers instead of the person.
  AOfflineWorkaroundReq::ResetProcessState();
  OfflineProbes probes = NotConnected();
  probes.inet_is_offline = [] { return true; };
  SetOfflineProbes(probes);
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
  EXPECT_EQ(boxes_.size(), 2u);

  // An offline test that reports online does not answer: the person is
  // asked, and No still means a modem.
  AOfflineWorkaroundReq::ResetProcessState();
  probes.inet_is_offline = [] { return false; };
  SetOfflineProbes(probes);
  lumora::SetMessageBoxAnswerer(
      [this](const lumora::MessageBoxRecord&) -> std::optional<INT> { return answer_; });
  EXPECT_TRUE(AOfflineWorkaroundReq(false).IsRequired());
  EXPECT_EQ(boxes_.size(), 3u);
}

// The Linux probes over a fake kernel table folder and peers folder.
TEST_F(AOfflineWorkaroundReqTest, LinuxProbesReadTheRouteTablesLinksAndPeers) {
  const std::string kRouteHead =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  const std::string kDevHead =
      "Inter-|   Receive |  Transmit\n face |bytes    packets|bytes    packets\n";
  const std::string kEthDefault = "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  const std::string kEthLocal = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
  // The loopback link's rejecting default and a usable one through eth0.
  const std::string kLoReject =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
  const std::string kV6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
      "fd000000000000000000000000000001 00000400 00000009 00000000 00000003     eth0\n";
  const struct Case {
    const char* name;
    const char* route;  // nullptr: no such file
    std::string ipv6_route;
    std::string dev_links;
    std::vector<std::string> peers;
    bool offline;
    uint32_t flags;
    uint32_t entries;
    std::vector<uint32_t> states;
  } cases[] = {
      {"ethernet default route", "eth", "", "lo eth0", {}, false, 0, 0, {}},
      {"local routes only", "local", kLoReject, "lo eth0", {}, true, 0, 0, {}},
      {"IPv6 default only", "", kV6Default, "lo eth0", {}, false, 0, 0, {}},
      {"default route down", "down", "", "lo eth0", {}, true, 0, 0, {}},
      {"dialled up", "ppp", "", "lo ppp0", {"provider", "other"}, false, 1, 2, {0x2000}},
      {"modem links without a route", "", "", "lo ppp0 wwan0", {"provider"}, true, 1, 1, {0}},
      {"no tables", nullptr, "", "", {}, true, 0, 0, {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string proc = root_ + "/proc" + std::to_string(n);
    const std::string peers = root_ + "/peers" + std::to_string(n++);
    fs::create_directories(proc);
    fs::create_directories(peers);
    if (c.route != nullptr) {
      const std::string which = c.route;
      std::string table = kRouteHead;
      if (which == "eth") table += kEthDefault + kEthLocal;
      if (which == "local") table += kEthLocal;
      if (which == "down") table += "eth0\t00000000\t010200C0\t0000\t0\t0\t0\t00000000\t0\t0\t0\n";
      if (which == "ppp") table += "ppp0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n";
      Write(proc + "/route", table);
      Write(proc + "/ipv6_route", c.ipv6_route);
      std::string dev = kDevHead;
      std::istringstream links(c.dev_links);
      for (std::string link; links >> link;) dev += "  " + link + ": 0 0 0 0 0 0 0 0 0 0\n";
      Write(proc + "/dev", dev);
    }
    for (const std::string& peer : c.peers) Write(peers + "/" + peer, "/dev/ttyUSB0\n");
    fs::create_directories(peers + "/a-folder");

    const OfflineProbes probes = LinuxOfflineProbes(proc, peers);
    EXPECT_EQ(probes.inet_is_offline(), c.offline);
    uint32_t flags = 7;
    EXPECT_EQ(probes.internet_get_connected_state(&flags), !c.offline);
    EXPECT_EQ(flags, c.flags);
    EXPECT_EQ(probes.ras_enum_entries(), c.entries);
    EXPECT_EQ(probes.ras_connection_states(), c.states);
  }
}

}  // namespace
