// The result request (`req=r`): a click on a result link of one of our
// pages. A result with an address is shown through the server; a local
// result is opened from its object string.
#pragma once

class CConnection;
class CRequestParser;

void HandleResult(CConnection* connection, const CRequestParser& request);
