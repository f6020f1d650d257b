// CAgent: the loader of the agents registered under ROOT\Agents. It keeps
// one record per agent subkey, in registry order, and loads, enables,
// disables and unloads their libraries. One object per program, used from
// one thread; agents stay loaded for the object's life.
//
// Registry layout under ROOT\Agents: "NextType" (DWORD, the next free agent
// type) and one subkey per agent with "DLL" (the library: a bare name loads
// from the install folder, AppPath), "Type" (assigned from NextType when
// missing), "Enable", "SafeMode" (missing = 1), "Name" (display name while
// not loaded) and a "Roots" subkey with one subkey per root.
//
// Failures are shown as the library's message boxes (for now written to the
// module log) and leave the agent not loaded; an agent that fails to load
// takes a placeholder type from 10000 up, so callers that look it up by its
// real type do not find it.
#pragma once

#include <cstdint>
#include <vector>

#include "common/agent_contract.h"
#include "common/export.h"
#include "platform/mfc/CString.h"

namespace tiv_cmn {
class LoadedLibrary;
}

// One agent. Callers read type, enabled, vectors, displayName, rootKey and
// idText.
struct TIV_CMN_EXPORT CAgentRecord {
  CString keyPath;  // ROOT\Agents\<subkey>
  uint32_t type = 0;
  int enabled = 0;                           // 1 loaded and enabled
  tiv_cmn::LoadedLibrary* module = nullptr;  // owned by CAgent
  AGENT_VECTORS* vectors = nullptr;
  CString idText;  // "xx" + type in lower-case hex: the "tiva" field value
  CString displayName;
  CString rootKey;  // the first root's full key path, or empty
  CString dllPath;
  int safeMode = 1;
  uint32_t reserved1 = 1;
};

class TIV_CMN_EXPORT CAgent {
 public:
  static constexpr uint32_t kFirstPlaceholderType = 10000;

  CAgent();
  ~CAgent();
  CAgent(const CAgent&) = delete;
  CAgent& operator=(const CAgent&) = delete;

  // A record for every agent subkey; loads the enabled ones (the text
  // converter only those with SafeMode non-zero).
  void Load(BrindoIFVectors* vectors, TIVClientType client);
  // One record, for the agent of `type`; 1 when it was loaded. Throws
  // CUserException when the registry cannot be read.
  int Load(uint32_t type, BrindoIFVectors* vectors, TIVClientType client);
  // Brings every agent in line with its "Enable" value, with the callbacks
  // and client kind that Load had; Load(null, 0) when nothing is loaded.
  void Reload();
  // Unloads every loaded agent and drops the list.
  void Unload();
  // Loads or unloads the agent of `type` and stores "Enable"; nothing when
  // there is none or it is already in that state.
  void SetEnable(uint32_t type, int enable, BrindoIFVectors* vectors, TIVClientType client);

  int GetIndexEnabled(uint32_t type, uint32_t* index) const;
  int GetIndexTotal(uint32_t type, uint32_t* index) const;
  uint32_t GetCountTotal() const { return static_cast<uint32_t>(records_.size()); }
  uint32_t GetCountEnabled() const;

  // REQUIRES: index < GetCountTotal().
  const CAgentRecord& operator[](uint32_t index) const { return records_[index]; }
  CAgentRecord& operator[](uint32_t index) { return records_[index]; }

 private:
  int GetAgentRoot(uint32_t type, CString* root);
  int LoadAgent(uint32_t index, BrindoIFVectors* vectors, TIVClientType client);
  void UnloadAgent(uint32_t index);
  void MarkFailed(CAgentRecord& record);

  std::vector<CAgentRecord> records_;
  uint32_t next_placeholder_ = kFirstPlaceholderType;
  bool loaded_ = false;
  // What the last Load had, for Reload.
  BrindoIFVectors* load_vectors_ = nullptr;
  TIVClientType load_client_ = TIVClientDefault;
};
