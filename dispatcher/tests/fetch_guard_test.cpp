#include "dispatcher/fetch_guard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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
      {"http://example.com:5000/", {}, false},
      {"not a url", {5000}, true},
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
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.proxy);
    EXPECT_EQ(ProxyPortOnThisMachine(c.proxy), c.port);
  }
}

}  // namespace
