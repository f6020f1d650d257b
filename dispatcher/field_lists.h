// The agent field lists of the running server: the application library's
// AServiceFieldListMap behind the AgentFieldLists seam of the local search,
// filled from the server's agent list at start and refreshed when the
// loaded agents change.
//
// The map's data is class-wide. Initialise runs before the listener starts;
// Refresh only flips availability bits, each a single word, while searches
// may read them.
#pragma once

#include <functional>
#include <string_view>

#include "applib/AServiceFieldListMap.h"
#include "dispatcher/export.h"
#include "dispatcher/local_searcher.h"

class CAgent;
class ServerContext;

class DISPATCHER_EXPORT AMapFieldLists : public AgentFieldLists {
 public:
  int32_t GetAgentId(unsigned agent_service) const override;
  bool Available(unsigned agent_service) const override;
  int32_t FieldCode(unsigned agent_service, std::string_view name) const override;

  // The map's own Initialise and Refresh. The data is class-wide: every
  // instance sees what the server's Initialise and Refresh set.
  bool Initialise(CAgent& agents) { return map_.Initialise(agents); }
  bool Refresh(CAgent& agents) { return map_.Refresh(agents); }

 private:
  mutable AServiceFieldListMap map_;
};

// Builds the map from the loaded agents; the result of the map's
// Initialise. Installs the lists for `server`'s local searches unless the
// host installed its own. A failure (false or an exception) is logged,
// leaves the map uninitialised and takes the lists out of local searches.
DISPATCHER_EXPORT bool InitialiseFieldLists(ServerContext& server, CAgent& agents);
// The same with `initialise` in place of the map's Initialise; for tests.
DISPATCHER_EXPORT bool InitialiseFieldListsWith(ServerContext& server,
                                                const std::function<bool()>& initialise);
// The map's Refresh, or 0 when it was never initialised.
DISPATCHER_EXPORT bool RefreshFieldLists(CAgent& agents);
// The server's lists, as InitialiseFieldLists and RefreshFieldLists left
// them.
DISPATCHER_EXPORT const AMapFieldLists& ServerFieldLists();
