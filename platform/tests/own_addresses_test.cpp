#include "platform/net/own_addresses.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <string>

namespace lumora {
namespace {

TEST(OwnAddresses, LoopbackAndUnspecifiedInEitherFamily) {
  static const struct {
    const char* address;
    bool here;
  } kCases[] = {
      {"127.0.0.1", true},
      {"127.8.9.10", true},
      {"0.0.0.0", true},
      {"0.1.2.3", true},
      {"::1", true},
      {"::", true},
      {"::ffff:127.0.0.1", true},
      {"::ffff:0.0.0.0", true},
      {"8.8.8.8", false},
      {"93.184.216.34", false},
      {"2001:db8::1", false},
      {"::2", false},
      {"localhost", false},
      {"2130706433", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsThisMachine(std::string(c.address)), c.here);
  }
}

TEST(OwnAddresses, SocketAddressGivesItsPort) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(7654);
  inet_pton(AF_INET, "127.0.0.1", &in.sin_addr);
  uint16_t port = 0;
  EXPECT_TRUE(IsThisMachine(&in, sizeof in, &port));
  EXPECT_EQ(port, 7654);
  inet_pton(AF_INET, "198.51.100.7", &in.sin_addr);
  EXPECT_FALSE(IsThisMachine(&in, sizeof in));
  // Too short for its family: not an address at all.
  EXPECT_FALSE(IsThisMachine(&in, sizeof in - 1));

  sockaddr_in6 in6{};
  in6.sin6_family = AF_INET6;
  in6.sin6_port = htons(80);
  inet_pton(AF_INET6, "::ffff:127.1.2.3", &in6.sin6_addr);
  EXPECT_TRUE(IsThisMachine(&in6, sizeof in6, &port));
  EXPECT_EQ(port, 80);
}

TEST(OwnAddresses, EveryInterfaceAddressIsThisMachine) {
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  int seen = 0;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
              sizeof text);
    SCOPED_TRACE(text);
    EXPECT_TRUE(IsThisMachine(std::string(text)));
    ++seen;
  }
  freeifaddrs(list);
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace lumora
