// The index engine's text-search calls and the agent field lists, as the
// local search uses them, behind narrow interfaces: the index library and
// the application library's field-list map plug in here, tests put doubles
// in their place.
//
// LocalSearcher follows the KEM* calls and answers with their statuses
// (index/idx_api.h): IDX_E_BUFFER_TOO_SMALL with *needed set when the buffer
// is too small (the start call has then already ended its search); records
// are "key=value\n" lines with an empty line after each record.
#pragma once

#include <cstdint>
#include <string_view>

#include "dispatcher/export.h"
#include "index/idx_api.h"
#include "platform/win_types.h"

class DISPATCHER_EXPORT LocalSearcher {
 public:
  virtual ~LocalSearcher() = default;
  // options: {maximum number of results, 0}. Writes the search header.
  virtual DWORD StartSearch(const char* expression, const char* ranking, const uint32_t options[2],
                            char* buffer, uint32_t size, uint32_t* needed, void** search) = 0;
  // At most 10 records from result `first` (0-based); IDX_E_NO_MORE_RESULTS past the end.
  virtual DWORD GetSearchResult(void* search, uint32_t first, char* buffer, uint32_t size,
                                uint32_t* needed) = 0;
  virtual DWORD EndSearch(void* search) = 0;
  // Whether the index holds a document named `name`: an object handle's
  // size word and data, as the indexer names documents.
  virtual bool HasDocument(const void* name, uint32_t length) {
    (void)name;
    (void)length;
    return false;
  }
};

// What the local search needs of the map from agent services to agents and
// their field lists.
class DISPATCHER_EXPORT AgentFieldLists {
 public:
  virtual ~AgentFieldLists() = default;
  // The agent type behind an agent service, -1 for none.
  virtual int32_t GetAgentId(unsigned agent_service) const = 0;
  // Whether the service's agent is loaded and enabled.
  virtual bool Available(unsigned agent_service) const = 0;
  // The code of a field of the agent service's field list, 0 for none.
  virtual int32_t FieldCode(unsigned agent_service, std::string_view name) const = 0;
};
