// The result request (`req=r`): a click on a result link of one of our
// pages. A result with an address is shown through the server; a local
// result is opened from its object string.
//
// An engine's page is sandboxed (CConnection.h), so a click on a result
// link that the tag replacer wrote into it comes as another site's
// request, which may open nothing. Such links therefore carry a signature
// of their web address (`sig`) under this run's link key: a request from
// another site that shows a web address with its signature is served as
// the click it is. The key never leaves the server, so no page can sign an
// address of its own choosing, nor turn a signed link into one that opens
// a file or launches anything.
#pragma once

#include "platform/mfc/CString.h"

class CConnection;
class CRequestParser;
class ServerContext;

void HandleResult(CConnection* connection, const CRequestParser& request);

// The signature of a result link showing `url` (the address as the request
// decodes it); empty unless `url` is a web address of another machine
// (fetch_guard.h).
CString SignResultAddress(ServerContext& server, const CString& url);

// Whether `request` shows a web address (`url`) under its signature.
bool ShowsSignedAddress(const CRequestParser& request);
