// The agent's settings (CMAPIRegistry): which profiles are indexed,
// "Public", "IPPS", and the attachment filter borrowed from the file agent's
// key, which is the agent key with its last four characters replaced by
// "File".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents/mapi/agent/object_identity.h"
#include "agents/mapi/agent/store_settings.h"
#include "agents/mapi/mapi_interfaces.h"

namespace mapi_agent {

class CFindObjectHandle;
class CSessionNode;

// The names of the profile table's rows in its order, leaving out a row
// whose name is not 8-bit text; the error of the step that failed, or
// E_FAIL when fewer rows come than the table counted.
HRESULT ReadProfileNames(std::vector<std::string>* names);

class CMAPIRegistry final : public StoreSettings {
 public:
  explicit CMAPIRegistry(CFindObjectHandle* worker);
  void SetKey(const std::string& key_path);
  const std::string& key_path() const { return key_path_; }

  uint32_t GetPublic();
  void SetPublic(uint32_t value);
  uint32_t GetIPPS() override;
  // A changed value drops the worker's opened stores.
  void SetIPPS(uint32_t value);
  // A profile's "State", 1 written when missing or of the wrong type.
  uint32_t GetProfileState(const std::string& profile);
  void SetProfileState(const std::string& profile, uint32_t state);

  // Rebuilds the profiles to walk: those whose "State" is 1, in the
  // reverse of the profile table's order.
  HRESULT LoadProfiles();
  // The first or next profile to walk as a session node (logged on through
  // the worker); 18 when none is left, or the logon's error.
  HRESULT FirstRoot(std::unique_ptr<CSessionNode>* node);
  HRESULT NextRoot(std::unique_ptr<CSessionNode>* node);

  bool IsIndexedExtension(const std::string& extension);
  bool AcceptObject(const ObjectIdentity& identity);

 private:
  void LoadFilter();
  HRESULT MakeRoot(const std::string& profile, bool next, std::unique_ptr<CSessionNode>* node);
  CFindObjectHandle* worker_;
  std::string key_path_;
  std::string file_key_path_;
  std::optional<std::vector<std::string>> list_;
  std::vector<std::string> profiles_;
  size_t position_ = 0;
  uint32_t no_extension_ = 0;
  uint32_t index_all_ = 0;
};

}  // namespace mapi_agent
