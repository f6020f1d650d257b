// The local server's request dispatch: reads the request head that a
// connection carries, checks it and hands the request to its handler.
//
// A head without its blank line is answered 431 (it did not end within the
// limit) or 400 (the peer stopped early) and is never parsed. The peer must
// be this user (checked by the listener) and name this server in one
// `Host` line. A request refused is answered with its status: 400 for a
// malformed head (two Host lines among them), 403 for a head naming
// another server and for another site's act, 404 for a request of no known
// kind.
//
// A request from another site never changes a setting: it may search and
// see pages, but the search space it names is not selected, and its
// browser is not taken for the person's. A refused request writes nothing.
#pragma once

class CConnection;

// Result codes of ServeRequest.
inline constexpr int kResultServed = 0;
inline constexpr int kResultFileError = 1;
inline constexpr int kResultNoRequest = 3;
inline constexpr int kResultArchiveError = 4;
inline constexpr int kResultOtherError = 8;
inline constexpr int kResultBadRequest = 100;

// Reads and serves the connection's request, writing the error page of a
// failure. Returns the result code.
int ServeRequest(CConnection& connection);
