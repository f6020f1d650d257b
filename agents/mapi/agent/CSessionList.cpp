#include "agents/mapi/agent/CSessionList.h"

#include <chrono>

#include "agents/mapi/agent/agent_log.h"

namespace mapi_agent {

CSessionList::~CSessionList() {
  for (auto& [profile, session] : sessions_) session->Logoff(0, 0, 0);
}

HRESULT CSessionList::GetSessionInterface(const std::string& profile, IMAPISession** session) {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& [name, held] : sessions_) {
    if (name == profile) {
      held->AddRef();
      *session = held.get();
      return S_OK;
    }
  }
  MA_LOG("Logging on to profile %s\n", profile.c_str());
  const auto start = std::chrono::steady_clock::now();
  MapiRef<IMAPISession> made;
  const HRESULT hr = MAPILogonEx(0, profile.c_str(), nullptr,
                                 MAPI_NEW_SESSION | MAPI_EXTENDED | MAPI_NO_MAIL, made.put());
  MA_LOG("Logged on to profile \"%s\", time taken: %.2f", profile.c_str(),
         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  if (FAILED(hr)) return hr;
  made->AddRef();
  *session = made.get();
  sessions_.insert(sessions_.begin(), {profile, std::move(made)});
  return S_OK;
}

}  // namespace mapi_agent
