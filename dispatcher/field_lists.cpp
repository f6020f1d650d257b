// The server's agent field lists; see field_lists.h.
#include "dispatcher/field_lists.h"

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
