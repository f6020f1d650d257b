// Where the server's own fetches (engines, shown results, tagged pages)
// may go: never to this machine. A redirect or a link that leads back to
// the local server would come as the person's own request, one that may
// launch; other services of the machine are none of the web's business.
//
// Two checks, the second the one that holds:
//   - UrlNamesThisMachine reads an address's host as libcurl will (numeric
//     forms such as 2130706433 or 0x7f.1 normalised, a scheme in any case),
//     so that such addresses are neither signed into pages nor fetched;
//   - MayConnect is asked for every connection a transfer makes, on every
//     redirect, with the address it is about to connect to after name
//     resolution, so that no name, form or chain of redirects gets round
//     the first.
// A request that reaches a local server all the same (through a proxy of
// this machine, by a name that resolves here) carries the process's own
// mark and is refused there (platform/net/own_fetch.h).
//
// Tests run small engines on loopback: `open` names the ports of this
// machine that fetches may reach (AInternetSession::OpenLocalPort), and is
// empty in the product.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

using OpenPorts = std::set<uint16_t>;

// Whether `url` names this machine: "localhost" or a name under it, or a
// numeric address of this machine (platform/net/own_addresses.h), at a
// port not in `open`. An address libcurl cannot read counts as this
// machine's: nothing is signed or fetched on a guess.
bool UrlNamesThisMachine(const std::string& url, const OpenPorts& open);

// The port of a proxy ("host:port", with or without a scheme) whose host
// names this machine: the one local port the person's own choice opens.
// None for a proxy elsewhere, or one that cannot be read.
std::optional<uint16_t> ProxyPortOnThisMachine(const std::string& proxy);

// Whether a connection to the socket address at `address` (`length` bytes)
// may be made: not to this machine, except at a port in `open`.
bool MayConnect(const void* address, size_t length, const OpenPorts& open);
