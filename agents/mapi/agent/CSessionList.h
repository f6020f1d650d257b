// The logged-on profiles: one MAPI session per profile, logged on at the
// first request and logged off when the list is destroyed.
#pragma once

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "agents/mapi/mapi_interfaces.h"

namespace mapi_agent {

class CSessionList {
 public:
  CSessionList() = default;
  CSessionList(const CSessionList&) = delete;
  CSessionList& operator=(const CSessionList&) = delete;
  // Logs every session off.
  ~CSessionList();
  // A new reference to the profile's session, logging on once per profile
  // (the lock keeps two threads from logging on twice); 0 or the error.
  HRESULT GetSessionInterface(const std::string& profile, IMAPISession** session);

 private:
  std::mutex mu_;
  std::vector<std::pair<std::string, MapiRef<IMAPISession>>> sessions_;  // guarded by mu_
};

}  // namespace mapi_agent
