// AServiceFieldListMap: one AFieldList per search service (SEARCH_SERVICES:
// 0 and 1 the web services, which share the list of 0; 64 to 71 the agent
// services), filled from the web field set and from the agents' attribute
// names, with the services that are available now. All data is class-wide,
// shared by every instance in the process: an instance is only a view, so
// making one never changes what another sees. The data starts with no
// service available and no list filled, the known agent types (0, 1, 3 to
// 8) recorded at their services.
//
// Building the lists never changes an agent's "Enable" setting: a disabled
// agent is loaded on its own for the moment and unloaded again. Placeholder
// records of agents that failed to load (type 10000 and up) are skipped, so
// that they never overwrite a real agent's service.
#pragma once

#include <array>
#include <cstdint>

#include "applib/AFieldList.h"
#include "applib/export.h"
#include "foundry/ABitField.h"

class CAgent;
struct CAgentRecord;

using SEARCH_SERVICES = uint32_t;

class TIVLIB_EXPORT AServiceFieldListMap {
 public:
  static constexpr unsigned kServices = 128;
  static constexpr uint32_t kNoAgent = 0xFFFFFFFF;

  static AFieldList m_serviceFieldList[kServices];
  static ABitField m_bServiceStatus;
  static ABitField m_bFieldListValid;
  static std::array<uint32_t, kServices> m_dwAgentIdArray;

  AServiceFieldListMap() = default;
  AServiceFieldListMap(const AServiceFieldListMap&) {}
  AServiceFieldListMap& operator=(const AServiceFieldListMap&) { return *this; }
  virtual ~AServiceFieldListMap();

  bool Initialise(CAgent& agents);
  // Availability only: set for enabled agents, cleared for the others.
  bool Refresh(CAgent& agents);
  // REQUIRES: service < kServices.
  AFieldList& GetFieldList(SEARCH_SERVICES service);
  uint32_t GetAgentId(SEARCH_SERVICES service) const;
  const ABitField& GetServiceStatus() const { return m_bServiceStatus; }

  static constexpr SEARCH_SERVICES AgentIdToService(uint32_t agent_type) {
    switch (agent_type) {
      case 0:
        return 64;
      case 1:
        return 65;
      case 3:
        return 66;
      case 5:
        return 67;
      case 4:
        return 68;
      case 6:
        return 69;
      case 8:
        return 71;
      default:
        return 70;  // 7 and every unknown type
    }
  }

 private:
  // The agent's attribute names, lower-cased, with code 1.
  static void AddFields(const CAgentRecord& record, AFieldList& list);
};
