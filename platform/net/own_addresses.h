// Whether an address is this machine's: loopback (127.0.0.0/8, ::1), the
// unspecified address (0.0.0.0/8, ::), which connects here too, the
// IPv4-mapped IPv6 forms of these, or an address of one of the machine's
// interfaces (getifaddrs, asked afresh on each call, so an address that
// came up since counts).
//
// The local servers' own outgoing fetches check the address they are about
// to connect to with these, so that nothing they are sent to (a redirect, a
// name that resolves here) reaches a service of this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// `address` points at `length` bytes of a socket address (sockaddr_in or
// sockaddr_in6); another family, or a length too short for its family, is
// not this machine's. `port`, when given, receives its port.
PLATFORM_EXPORT bool IsThisMachine(const void* address, size_t length, uint16_t* port = nullptr);

// The same for a numeric address ("127.0.0.1", "::1", "::ffff:10.0.0.1"):
// false for any text that is not one.
PLATFORM_EXPORT bool IsThisMachine(const std::string& numeric);

// A socket of the given family, type and protocol for a client library that
// connects it itself; -1 (errno set) when none can be made. The caller owns
// it.
PLATFORM_EXPORT int OpenClientSocket(int family, int type, int protocol);

}  // namespace lumora
