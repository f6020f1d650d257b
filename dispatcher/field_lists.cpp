// The server's agent field lists; see field_lists.h.
#include "dispatcher/field_lists.h"

#include <atomic>

#include "common/CAgent.h"
#include "dispatcher/server_context.h"

namespace {

std::atomic<bool> g_initialised{false};

AMapFieldLists& Lists() {
  static AMapFieldLists lists;
  return lists;
}

}  // namespace

int32_t AMapFieldLists::GetAgentId(unsigned agent_service) const {
  uint32_t id = map_.GetAgentId(agent_service);
  return id == AServiceFieldListMap::kNoAgent ? -1 : static_cast<int32_t>(id);
}

bool AMapFieldLists::Available(unsigned agent_service) const {
  return agent_service < AServiceFieldListMap::kServices &&
         map_.GetServiceStatus().BTEST(agent_service) != 0;
}

int32_t AMapFieldLists::FieldCode(unsigned agent_service, std::string_view name) const {
  if (agent_service >= AServiceFieldListMap::kServices) return 0;
  return map_.GetFieldList(agent_service).Find(CString(std::string(name)));
}

bool InitialiseFieldLists(ServerContext& server, CAgent& agents) {
  return InitialiseFieldListsWith(server, [&agents] { return Lists().Initialise(agents); });
}

bool InitialiseFieldListsWith(ServerContext& server, const std::function<bool()>& initialise) {
  bool ok = false;
  try {
    ok = initialise();
  } catch (const std::exception& e) {
    server.Log().LogError(__FILE__, __LINE__, e.what());
  }
  // A map that failed to fill is not used: Refresh is refused and local
  // searches say that they cannot run.
  g_initialised = ok;
  if (!ok) {
    server.Log().LogError(__FILE__, __LINE__, "AServiceFieldListMap.Initialise( gAgents ) failed");
    server.RemoveFieldLists(&Lists());
    return false;
  }
  server.InstallDefaultFieldLists(&Lists());
  return true;
}

bool RefreshFieldLists(CAgent& agents) {
  if (!g_initialised) return false;
  return Lists().Refresh(agents);
}

const AMapFieldLists& ServerFieldLists() { return Lists(); }
