#include "common/agent_probe.h"

#include <string>

#include "common/common_library.h"
#include "common/install_folder.h"
#include "common/loaded_library.h"

bool ProbeAgent(const CAgentRecord& record, const std::function<void(AGENT_VECTORS*)>& look) {
  const std::string path = tiv_cmn::InstallLibraryPath(record.dllPath.str());
  if (path.empty()) return false;
  std::string error;
  std::unique_ptr<tiv_cmn::LoadedLibrary> library = tiv_cmn::LoadedLibrary::Open(path, &error);
  if (library == nullptr) return false;
  auto init = reinterpret_cast<InitAgentProc>(library->Symbol("initAgent", &error));
  if (init == nullptr) return false;
  AGENT_INIT_IN in{};
  in.agentKey = record.keyPath;
  in.logProc = TIVLog;
  in.language = GetLanguage();
  in.interfaceVersion = kAgentInterfaceVersion;
  in.agentType = record.type;
  in.indexObjectProc = nullptr;
  in.clientType = TIVClientIndexer;
  AGENT_INIT_OUT out{};
  if (init(&in, &out) != 0 || out.vectors == nullptr) return false;
  look(out.vectors);
  if (out.vectors->terminateAgent != nullptr) out.vectors->terminateAgent();
  return true;
}
