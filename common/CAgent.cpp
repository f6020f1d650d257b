#include "common/CAgent.h"

#include <string>

#include "common/TIVLog.h"
#include "common/common_library.h"
#include "common/install_folder.h"
#include "common/loaded_library.h"
#include "common/messages.h"
#include "common/reg_helpers.h"
#include "platform/files/fs.h"
#include "platform/mfc/CException.h"

using tiv_cmn::FormatText;
using tiv_cmn::LoadedLibrary;
using tiv_cmn::ShowMessageBox;

namespace {

constexpr char kSource[] = "Agent.cpp";

void DebugLog(const CString& text) {
  if (CommonGetDebug()) TIVLog(0, kSource, 0, "%s", static_cast<const char*>(text));
}

CString IdText(uint32_t type) {
  CString text;
  text.Format("xx%x", type);
  return text;
}

CString ReadName(const CString& key) {
  CString name;
  if (!GetRegValue(key, "Name", name)) name.Empty();
  return name;
}

}  // namespace

CAgent::CAgent() = default;

CAgent::~CAgent() { Unload(); }

void CAgent::MarkFailed(CAgentRecord& record) {
  record.type = next_placeholder_++;
  if (record.displayName.IsEmpty()) record.displayName = ReadName(record.keyPath);
  record.enabled = 0;
  record.module = nullptr;
  record.vectors = nullptr;
}

void CAgent::Load(BrindoIFVectors* vectors, TIVClientType client) {
  // Agents loaded before are terminated and freed, never dropped.
  Unload();
  loaded_ = true;
  load_vectors_ = vectors;
  load_client_ = client;
  records_.clear();
  for (const CString& key : EnumAgents(nullptr)) {
    records_.emplace_back();
    const uint32_t index = static_cast<uint32_t>(records_.size() - 1);
    CAgentRecord& record = records_[index];
    record.keyPath = key;
    uint32_t type;
    CString dll;
    int enable, safe_mode;
    if (!GetAgentData(key, &type, dll, &enable, &safe_mode)) {
      ShowMessageBox(FormatText(tiv_cmn::kMsgAgentRegistry, static_cast<const char*>(key)));
      MarkFailed(record);
      continue;
    }
    record.type = type;
    record.dllPath = dll;
    record.idText = IdText(type);
    record.enabled = enable;
    record.safeMode = safe_mode;
    GetAgentRoot(type, &record.rootKey);
    if (enable == 0 || (client == TIVClientConverter && safe_mode == 0)) {
      record.module = nullptr;
      record.vectors = nullptr;
      record.enabled = 0;
      record.displayName = ReadName(key);
      continue;
    }
    if (!LoadAgent(index, vectors, client)) MarkFailed(records_[index]);
  }
}

int CAgent::Load(uint32_t type, BrindoIFVectors* vectors, TIVClientType client) {
  Unload();
  loaded_ = true;
  load_vectors_ = vectors;
  load_client_ = client;
  records_.assign(1, CAgentRecord());
  for (const CString& key : EnumAgents(nullptr)) {
    uint32_t agent_type;
    CString dll;
    int enable, safe_mode;
    if (!GetAgentData(key, &agent_type, dll, &enable, &safe_mode)) {
      ShowMessageBox(FormatText(tiv_cmn::kMsgAgentRegistry, static_cast<const char*>(key)));
      AfxThrowUserException();
    }
    if (agent_type != type) continue;
    CAgentRecord& record = records_[0];
    record.keyPath = key;
    record.type = agent_type;
    record.dllPath = dll;
    record.idText = IdText(agent_type);
    record.safeMode = safe_mode;
    GetAgentRoot(agent_type, &record.rootKey);
    if (enable != 0 && (client != TIVClientConverter || safe_mode != 0)) {
      record.enabled = LoadAgent(0, vectors, client);
    }
    return record.enabled;
  }
  return 0;
}

void CAgent::Reload() {
  if (!loaded_) {
    Load(nullptr, TIVClientDefault);
    return;
  }
  for (uint32_t i = 0; i < records_.size(); ++i) {
    uint32_t type;
    CString dll;
    int enable = 0, safe_mode;
    if (!GetAgentData(records_[i].keyPath, &type, dll, &enable, &safe_mode)) enable = 0;
    SetEnable(records_[i].type, enable != 0 ? 1 : 0, load_vectors_, load_client_);
  }
}

void CAgent::Unload() {
  if (!loaded_) return;
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].module != nullptr) UnloadAgent(i);
  }
  records_.clear();
  loaded_ = false;
}

void CAgent::SetEnable(uint32_t type, int enable, BrindoIFVectors* vectors, TIVClientType client) {
  uint32_t index;
  if (!GetIndexTotal(type, &index)) return;
  CAgentRecord& record = records_[index];
  if (record.enabled == enable) return;
  if (enable == 1) {
    if (!LoadAgent(index, vectors, client)) return;
  } else {
    UnloadAgent(index);
  }
  record.enabled = enable;
  SetRegValue(record.keyPath, "Enable", static_cast<uint32_t>(enable != 0 ? 1 : 0));
}

int CAgent::GetIndexEnabled(uint32_t type, uint32_t* index) const {
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].type == type && records_[i].enabled == 1) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

int CAgent::GetIndexTotal(uint32_t type, uint32_t* index) const {
  for (uint32_t i = 0; i < records_.size(); ++i) {
    if (records_[i].type == type) {
      *index = i;
      return 1;
    }
  }
  return 0;
}

uint32_t CAgent::GetCountEnabled() const {
  uint32_t n = 0;
  for (const CAgentRecord& r : records_) n += r.enabled == 1 ? 1 : 0;
  return n;
}

int CAgent::GetAgentRoot(uint32_t type, CString* root) {
  const std::vector<CString> roots = EnumRoots(type);
  *root = roots.empty() ? CString() : roots.front();
  return roots.empty() ? 0 : 1;
}

int CAgent::LoadAgent(uint32_t index, BrindoIFVectors* vectors, TIVClientType client) {
  CAgentRecord& record = records_[index];
  AGENT_INIT_IN in{};
  in.agentKey = record.keyPath;
  in.logProc = TIVLog;
  in.language = GetLanguage();
  in.interfaceVersion = kAgentInterfaceVersion;
  in.agentType = record.type;
  in.indexObjectProc = vectors != nullptr ? vectors->indexObject : nullptr;
  in.clientType = client;
  record.module = nullptr;
  record.vectors = nullptr;

  const std::string path = tiv_cmn::InstallLibraryPath(record.dllPath.str());
  std::string error;
  std::unique_ptr<LoadedLibrary> library = LoadedLibrary::Open(path, &error);
  if (library == nullptr) {
    DebugLog(FormatText(tiv_cmn::kMsgAgentLoadFailed, static_cast<const char*>(record.keyPath),
                        error.c_str()));
    const bool quiet = client == TIVClientConverter ||
                       (record.type == 1 && lumora::StatPath(path) == lumora::PathKind::kFile);
    if (!quiet)
      ShowMessageBox(FormatText(tiv_cmn::kMsgAgentLoadFailed, path.c_str(), error.c_str()));
    return 0;
  }
  auto init = reinterpret_cast<InitAgentProc>(library->Symbol("initAgent", &error));
  bool ok = false;
  if (init == nullptr) {
    ShowMessageBox(FormatText(tiv_cmn::kMsgAgentEntryMissing,
                              static_cast<const char*>(record.keyPath), error.c_str()));
  } else {
    AGENT_INIT_OUT out{};
    if (init(&in, &out) != 0 || out.vectors == nullptr) {
      ShowMessageBox(
          FormatText(tiv_cmn::kMsgAgentInitFailed, static_cast<const char*>(record.keyPath)));
    } else {
      record.vectors = out.vectors;
      record.displayName = out.displayName != nullptr ? out.displayName : "";
      record.reserved1 = out.reserved1;
      ok = true;
    }
  }
  if (ok) {
    record.module = library.release();
    return 1;
  }
  if (!library->Free(&error)) {
    ShowMessageBox(FormatText(tiv_cmn::kMsgAgentFreeFailed,
                              static_cast<const char*>(record.displayName), error.c_str()));
  }
  return 0;
}

void CAgent::UnloadAgent(uint32_t index) {
  CAgentRecord& record = records_[index];
  if (record.module == nullptr) return;
  std::unique_ptr<LoadedLibrary> library(record.module);
  if (record.vectors != nullptr && record.vectors->terminateAgent != nullptr &&
      record.vectors->terminateAgent() != 0) {
    ShowMessageBox(FormatText(tiv_cmn::kMsgAgentUnloadFailed,
                              static_cast<const char*>(record.displayName), ""));
  }
  std::string error;
  if (!library->Free(&error)) {
    ShowMessageBox(FormatText(tiv_cmn::kMsgAgentFreeFailed,
                              static_cast<const char*>(record.displayName), error.c_str()));
  }
  record.module = nullptr;
  record.vectors = nullptr;
}
