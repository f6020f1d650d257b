#include "dispatcher/fetch_guard.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dispatcher/AHttpFile.h"
#include "dispatcher/tests/test_engine.h"
#include "platform/net/tcp.h"

namespace {

// The ports a test opens are the only ones of this machine an address may
// name; every other port of it, in any form, stays shut.
TEST(FetchGuard, OpenPortsAloneLetAnAddressOfThisMachineThrough) {
  const struct {
    const char* url;
    OpenPorts open;
    bool here;
  } kCases[] = {
      {"http://127.0.0.1:5000/", {}, true},
      {"http://127.0.0.1:5000/", {5000}, false},
      {"http://2130706433:5000/", {5000}, false},
      {"http://127.0.0.1:5001/", {5000}, true},
      {"http://localhost/", {}, true},
      {"http://localhost/", {80}, false},
      {"https://localhost/", {80}, true},
      {"https://LOCALHOST/", {443}, false},
      {"http://[::1]:5000/", {5000}, false},
      // A host may end in the root's dot, in any of its forms.
      {"http://127.0.0.1.:5000/", {}, true},
      {"http://127.0.0.1.:5000/", {5000}, false},
      {"http://127.0.0.1..:5000/", {}, true},
      {"http://0x7f.1.:5000/", {}, true},
      {"http://2130706433.:5000/", {}, true},
      {"http://localhost.:5000/", {}, true},
      {"http://example.com.:5000/", {}, false},
      {"http://example.com:5000/", {}, false},
      {"not a url", {5000}, true},
      // A host of dots alone cannot be read: refused, whatever port is open.
      {"http://.../", {80}, true},
      {"http://.:5000/", {5000}, true},
      {"HTTP://..:5000/x", {}, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(UrlNamesThisMachine(c.url, c.open), c.here);
  }
}

// A proxy of this machine is the person's choice: its port, and only that,
// stays open to the fetches that go through it.
TEST(FetchGuard, AProxyOfThisMachineOpensItsPortOnly) {
  const struct {
    const char* proxy;
    std::optional<uint16_t> port;
  } kCases[] = {
      {"127.0.0.1:3128", 3128},
      {"http://localhost:8080", 8080},
      {"localhost", 1080},
      {"[::1]:3128", 3128},
      {"proxy.example.com:3128", std::nullopt},
      {"198.51.100.7:3128", std::nullopt},
      {"", std::nullopt},
      {"...:3128", std::nullopt},
      {"http://.:3128", std::nullopt},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(ProxyPortOnThisMachine(c.proxy), c.port);
  }
}

// The first non-loopback IPv4 address of this machine's interfaces; empty
// when it has none.
std::string InterfaceAddress() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* i = list; i != nullptr && found.empty(); i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    const auto* in = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
    if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr &&
        std::string(text).rfind("127.", 0) != 0)
      found = text;
  }
  freeifaddrs(list);
  return found;
}

// Through a proxy of this machine, a first address that names this machine,
// in any form, is refused before the proxy is asked; one elsewhere is asked
// of the proxy.
TEST(FetchGuard, AFirstAddressOfThisMachineIsRefusedBeforeTheProxyIsAsked) {
  dispatcher_test::TestEngine proxy(
      [](dispatcher_test::TestEngine&, const std::string&, lumora::TcpConnection& c) {
        dispatcher_test::TestEngine::SendPage(c, "<p>via proxy</p>");
      });
  ASSERT_NE(proxy.port(), 0);
  auto service = lumora::TcpListener::Listen("127.0.0.1", 0);
  ASSERT_TRUE(service);
  const std::string port = std::to_string(service->port());
  std::vector<std::string> here = {
      "http://127.0.0.1:" + port + "/",
      "http://127.0.0.1.:" + port + "/",
      "http://localhost:" + port + "/",
      "http://[::1]:" + port + "/",
      "http://2130706433:" + port + "/",
      "https://127.0.0.1:" + port + "/",
      "http://127.0.0.1:" + std::to_string(proxy.port()) + "/",
  };
  if (const std::string own = InterfaceAddress(); !own.empty())
    here.push_back("http://" + own + ":" + port + "/");
  for (const std::string& url : here) {
    SCOPED_TRACE(url);
    const size_t asked = proxy.Requests().size();
    AHttpFile::Options options;
    options.url = url;
    options.proxy = "127.0.0.1:" + std::to_string(proxy.port());
    options.stall_seconds = 5;
    AHttpFile file(options);
    EXPECT_FALSE(file.SendRequest());
    EXPECT_TRUE(file.ReachedThisMachine());
    EXPECT_EQ(proxy.Requests().size(), asked) << proxy.Requests().back();
  }
  EXPECT_FALSE(service->Accept(0));

  AHttpFile::Options elsewhere;
  elsewhere.url = "http://198.51.100.7/page";
  elsewhere.proxy = "127.0.0.1:" + std::to_string(proxy.port());
  AHttpFile file(elsewhere);
  ASSERT_TRUE(file.SendRequest());
  EXPECT_FALSE(file.ReachedThisMachine());
  EXPECT_EQ(proxy.RequestLine().rfind("GET http://198.51.100.7/page ", 0), 0u)
      << proxy.RequestLine();
}

}  // namespace
