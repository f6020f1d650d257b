// The mark of this process's own fetches. Every request the process sends
// out (an engine's page, a shown result, a tagged page) carries the header
// kOwnFetchHeader with a secret made at the process's first use of it from
// the kernel's random source. A request that arrives at one of the local
// servers with that secret is the process's own fetching led back to it
// (a redirect, a proxy of this machine, a name that resolves here) and is
// refused before anything of it is acted on or stored.
//
// The secret is not a key to anything: it only gets requests refused. It is
// secret so that no other client carries it by chance or design, and a
// browser cannot be made to send a header of our own to another site's
// choosing without the server's consent (which ours never give).
#pragma once

#include <string>

#include "platform/export.h"
#include "platform/net/http_request.h"

namespace lumora {

inline constexpr char kOwnFetchHeader[] = "X-Lumora-Fetch";

// The secret, 32 lower-case hexadecimal digits; the same for the life of the
// process.
PLATFORM_EXPORT const std::string& OwnFetchMark();

// The header line that marks an outgoing request, without its line end:
// "X-Lumora-Fetch: <secret>".
PLATFORM_EXPORT std::string OwnFetchHeaderLine();

// Whether any header line of `head` named kOwnFetchHeader carries this
// process's secret.
PLATFORM_EXPORT bool FromOwnFetch(const RequestHead& head);

}  // namespace lumora
