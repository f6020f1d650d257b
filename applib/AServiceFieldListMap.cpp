#include "applib/AServiceFieldListMap.h"

#include <string>

#include "common/CAgent.h"
#include "common/agent_attributes.h"
#include "common/agent_probe.h"

namespace {

const char* const kWebFilters[] = {"url", "host", "link", "image", "applet", "domain"};
const char* const kWebFields[] = {"anchor",    "text",       "title",    "from",
                                  "subject",   "newsgroups", "summary",  "keywords",
                                  "messageid", "references", "inreplyto"};

void ReadNames(AGENT_VECTORS* vectors, AFieldList& list) {
  for (const std::string& name : ReadAttributeNames(vectors)) list.Insert(name, 1);
}

// Reads a disabled agent's names through a probe (common/agent_probe.h):
// from the install folder only, nothing written to the settings store.
// False when it cannot be loaded.
bool ProbeNames(const CAgentRecord& record, AFieldList& list) {
  return ProbeAgent(record, [&list](AGENT_VECTORS* vectors) { ReadNames(vectors, list); });
}

// Constant-initialised, so the recorded types are in place before any code
// of the process runs.
constexpr std::array<uint32_t, AServiceFieldListMap::kServices> InitialAgentIds() {
  std::array<uint32_t, AServiceFieldListMap::kServices> ids{};
  for (uint32_t& id : ids) id = AServiceFieldListMap::kNoAgent;
  for (uint32_t type : {0u, 1u, 3u, 4u, 5u, 6u, 7u, 8u})
    ids[AServiceFieldListMap::AgentIdToService(type)] = type;
  return ids;
}

}  // namespace

AFieldList AServiceFieldListMap::m_serviceFieldList[kServices];
ABitField AServiceFieldListMap::m_bServiceStatus(kServices);
ABitField AServiceFieldListMap::m_bFieldListValid(kServices);
constinit std::array<uint32_t, AServiceFieldListMap::kServices>
    AServiceFieldListMap::m_dwAgentIdArray = InitialAgentIds();

AServiceFieldListMap::~AServiceFieldListMap() = default;

void AServiceFieldListMap::AddFields(const CAgentRecord& record, AFieldList& list) {
  ReadNames(record.vectors, list);
}

bool AServiceFieldListMap::Initialise(CAgent& agents) {
  for (const char* name : kWebFilters) m_serviceFieldList[0].Insert(name, -1);
  for (const char* name : kWebFields) m_serviceFieldList[0].Insert(name, 1);
  for (unsigned s : {0u, 1u}) {
    m_bServiceStatus.BSET(s);
    m_bFieldListValid.BSET(s);
  }
  for (uint32_t i = agents.GetCountTotal(); i-- > 0;) {
    const CAgentRecord& record = agents[i];
    if (record.type >= CAgent::kFirstPlaceholderType) continue;
    const SEARCH_SERVICES s = AgentIdToService(record.type);
    m_dwAgentIdArray[s] = record.type;
    if (record.enabled == 1) {
      AddFields(record, m_serviceFieldList[s]);
      m_bServiceStatus.BSET(s);
      m_bFieldListValid.BSET(s);
    } else {
      if (ProbeNames(record, m_serviceFieldList[s])) m_bFieldListValid.BSET(s);
      m_bServiceStatus.BRESET(s);
    }
  }
  return true;
}

bool AServiceFieldListMap::Refresh(CAgent& agents) {
  for (uint32_t i = agents.GetCountTotal(); i-- > 0;) {
    const CAgentRecord& record = agents[i];
    if (record.type >= CAgent::kFirstPlaceholderType) continue;
    const SEARCH_SERVICES s = AgentIdToService(record.type);
    if (record.enabled == 1) {
      m_bServiceStatus.BSET(s);
    } else {
      m_bServiceStatus.BRESET(s);
    }
  }
  return true;
}

AFieldList& AServiceFieldListMap::GetFieldList(SEARCH_SERVICES service) {
  return m_serviceFieldList[service == 1 ? 0 : service];
}

uint32_t AServiceFieldListMap::GetAgentId(SEARCH_SERVICES service) const {
  return service < kServices ? m_dwAgentIdArray[service] : kNoAgent;
}
