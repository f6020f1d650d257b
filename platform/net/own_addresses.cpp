// This machine's addresses; see own_addresses.h.
#include "platform/net/own_addresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace lumora {

namespace {

using Address16 = std::array<uint8_t, 16>;  // IPv4 as ::ffff:a.b.c.d

constexpr uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

Address16 FromV4(const in_addr& a) {
  Address16 out{};
  std::memcpy(out.data(), kMappedPrefix, sizeof kMappedPrefix);
  std::memcpy(&out[12], &a, 4);
  return out;
}

Address16 FromV6(const in6_addr& a) {
  Address16 out{};
  std::memcpy(out.data(), &a, 16);
  return out;
}

// Loopback and unspecified, in either family.
bool IsLoopbackOrAny(const Address16& a) {
  if (std::memcmp(a.data(), kMappedPrefix, sizeof kMappedPrefix) == 0)
    return a[12] == 127 || a[12] == 0;
  for (size_t i = 0; i < 15; ++i)
    if (a[i] != 0) return false;
  return a[15] == 0 || a[15] == 1;
}

// True when one of the machine's interfaces has `a`. A failed look-up
// counts as a match: a guard that cannot see the machine's addresses does
// not let a connection through on a guess.
bool IsInterfaceAddress(const Address16& a) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return true;
  bool found = false;
  for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    if (i->ifa_addr->sa_family == AF_INET)
      found = FromV4(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr) == a;
    else if (i->ifa_addr->sa_family == AF_INET6)
      found = FromV6(reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr) == a;
  }
  freeifaddrs(list);
  return found;
}

bool IsThisMachine(const Address16& a) { return IsLoopbackOrAny(a) || IsInterfaceAddress(a); }

}  // namespace

bool IsThisMachine(const void* address, size_t length, uint16_t* port) {
  if (!address || length < sizeof(sa_family_t)) return false;
  sa_family_t family;
  std::memcpy(&family, address, sizeof family);
  if (family == AF_INET && length >= sizeof(sockaddr_in)) {
    sockaddr_in in;
    std::memcpy(&in, address, sizeof in);
    if (port) *port = ntohs(in.sin_port);
    return IsThisMachine(FromV4(in.sin_addr));
  }
  if (family == AF_INET6 && length >= sizeof(sockaddr_in6)) {
    sockaddr_in6 in6;
    std::memcpy(&in6, address, sizeof in6);
    if (port) *port = ntohs(in6.sin6_port);
    return IsThisMachine(FromV6(in6.sin6_addr));
  }
  return false;
}

bool IsThisMachine(const std::string& numeric) {
  in_addr v4;
  if (inet_pton(AF_INET, numeric.c_str(), &v4) == 1) return IsThisMachine(FromV4(v4));
  in6_addr v6;
  if (inet_pton(AF_INET6, numeric.c_str(), &v6) == 1) return IsThisMachine(FromV6(v6));
  return false;
}

int OpenClientSocket(int family, int type, int protocol) {
  return socket(family, type | SOCK_CLOEXEC, protocol);
}

}  // namespace lumora
