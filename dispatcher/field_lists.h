// The agent field lists of the running server: the application library's
// AServiceFieldListMap behind the AgentFieldLists seam of the local search,
// filled from the server's agent list at start and refreshed when the
// loaded agents change. The server's context holds its one instance.
//
// The map's data is class-wide. Initialise runs before the listener starts;
// Refresh only flips availability bits, each a single word, while searches
// may read them.
#pragma once

#include <string_view>

#include "applib/AServiceFieldListMap.h"
#include "dispatcher/export.h"
#include "dispatcher/local_searcher.h"

class CAgent;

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
