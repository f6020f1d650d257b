// What the local server makes of a request head (platform/net/http_request.h
// parses it, as for the window view), with the checks that keep other
// sites and other machines' names out:
//   - a head is parsed only when it ends (its blank line) within
//     kMaxRequestHead bytes: a head cut short would lose the very lines the
//     checks below read;
//   - the head must name this server (HeadIsForThisServer): one Host line,
//     "127.0.0.1:PORT" or "localhost:PORT", and no other authority in the
//     request line;
//   - a request that opens, launches or fetches is refused when the browser
//     says it comes from another site (Sec-Fetch-Site cross-site or
//     same-site) or names a foreign Origin or Referer, and when the browser
//     says it is not a navigation (an image, script or style a page loads,
//     or a fetch of its script). Any one mark is enough, whatever the
//     others say. A sandboxed page (every page whose body comes from
//     outside, CConnection.h) has an origin of its own: its navigations
//     come as cross-site and its posts with the Origin "null";
//   - another site's request gets nothing of the person's unless it is a
//     top-level navigation (LoadedByOtherSite): a page elsewhere may load
//     this server's address as an image, a script, a frame or a fetch, and
//     though it cannot read the reply, it can time it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net/http_request.h"
#include "platform/net/own_fetch.h"

using lumora::RequestHead;

// The session's own user agent; a browser's agent passed on to engines
// ends in " via " and this text with the version
// (CConfigInfo::ViaUserAgent). A browser may name the product too: the
// server's own fetches are known by their mark (platform/net/own_fetch.h),
// never by their agent.
inline constexpr char kOwnAgent[] = "Lumora Trovix";

// Whether the request is this process's own fetching led back here (a
// redirect, a proxy of this machine): refused before anything of it is
// acted on or stored.
using lumora::FromOwnFetch;

// At most this many bytes of request head are read.
inline constexpr size_t kMaxRequestHead = 8192;

// The server's limits on a head: no more than it reads, and no body (it
// answers GET only) beyond what the window view takes.
inline constexpr lumora::HeadLimits kRequestLimits{kMaxRequestHead, 64 * 1024, kMaxRequestHead};

// Whether the browser marks the request as coming from another site
// (platform/net/http_request.h: the check both servers make).
using lumora::FromOtherSite;

// Whether the browser marks the request as something other than a person's
// navigation: Sec-Fetch-Mode present and not "navigate", or Sec-Fetch-Dest
// "image", "script" or "style".
bool NotANavigation(const RequestHead& head);

// Whether the browser says the request comes from a page of this server:
// Sec-Fetch-Site "same-origin", or, from a browser that does not send it,
// a Referer of this server; and no mark of another site (FromOtherSite).
// An address typed into the browser says neither.
bool FromOwnPage(const RequestHead& head, uint16_t port);

// Whether another site's page loads the request rather than navigating its
// whole window to it: the request is another site's (FromOtherSite) and
// Sec-Fetch-Mode is present and not "navigate", or Sec-Fetch-Dest is
// present and not "document" (a frame included), or it names a foreign
// Origin (which a navigation by GET never carries: a fetch of another
// site's script does).
bool LoadedByOtherSite(const RequestHead& head, uint16_t port);
