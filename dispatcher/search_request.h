// The search entry of the local server (request kind 201, "req=s"): a
// local space is searched by ALocalSearch, a web or news space through its
// engine by CExternalSearch.
#pragma once

#include "dispatcher/ALocalSearch.h"
#include "dispatcher/export.h"

class CConnection;
class CRequestParser;

// Searches the request's space on the request's server. A web or news
// space is searched through `connection` (null: no connection, nothing is
// written).
DISPATCHER_EXPORT void HandleSearch(const PageWriter& write, const CRequestParser& request,
                                    CConnection* connection = nullptr);
