#include "agents/mapi/agent/CMAPIRegistry.h"

#include "agents/mapi/agent/CEnumNode.h"
#include "agents/mapi/agent/CFindObjectHandle.h"
#include "common/reg_helpers.h"
#include "platform/controls/message_box.h"
#include "platform/settings/registry.h"

namespace mapi_agent {

namespace {

// The DWORD `value` of `key`; nullopt when missing or not a DWORD, and
// `*wrong_type` set when it exists with another type.
std::optional<uint32_t> ReadDword(const std::string& key, const char* value, bool* wrong_type) {
  *wrong_type = false;
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  uint32_t data = 0;
  DWORD size = sizeof data;
  const LONG rc =
      RegQueryValueEx(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(handle);
  if (rc == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof data) {
    *wrong_type = true;
    return std::nullopt;
  }
  return data;
}

uint32_t DwordOrWriteZero(const std::string& key, const char* value) {
  bool wrong = false;
  if (auto v = ReadDword(key, value, &wrong)) return *v;
  if (RegKeyExists(key.c_str())) SetRegValue(key.c_str(), value, 0u);
  return 0;
}

}  // namespace

CMAPIRegistry::CMAPIRegistry(CFindObjectHandle* worker) : worker_(worker) {
  if (worker_ != nullptr) worker_->registry = this;
}

void CMAPIRegistry::SetKey(const std::string& key_path) {
  key_path_ = key_path;
  HKEY handle = nullptr;
  if (!key_path_.empty() && RegCreateKeyEx(HKEY_LOCAL_MACHINE, (key_path_ + "\\Profiles").c_str(),
                                           0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                           nullptr, &handle, nullptr) == ERROR_SUCCESS) {
    RegCloseKey(handle);
  }
  file_key_path_ =
      (key_path.size() >= 4 ? key_path.substr(0, key_path.size() - 4) : std::string()) + "File";
  list_.reset();
  no_extension_ = index_all_ = 0;
}

uint32_t CMAPIRegistry::GetPublic() { return DwordOrWriteZero(key_path_, "Public"); }
void CMAPIRegistry::SetPublic(uint32_t value) { SetRegValue(key_path_.c_str(), "Public", value); }
uint32_t CMAPIRegistry::GetIPPS() { return DwordOrWriteZero(key_path_, "IPPS"); }

void CMAPIRegistry::SetIPPS(uint32_t value) {
  if (GetIPPS() != value && worker_ != nullptr) worker_->ReleaseOpenedStores();
  SetRegValue(key_path_.c_str(), "IPPS", value);
}

uint32_t CMAPIRegistry::GetProfileState(const std::string& profile) {
  const std::string key = key_path_ + "\\Profiles\\" + profile;
  bool wrong = false;
  if (auto v = ReadDword(key, "State", &wrong)) return *v;
  if (wrong) {
    MessageBox(0, "You're deliberately trying to crash this, aren't you",
               "CMAPIRegistry::GetProfileState", MB_OK);
  }
  SetRegValue(key.c_str(), "State", 1u);
  return 1;
}

void CMAPIRegistry::SetProfileState(const std::string& profile, uint32_t state) {
  SetRegValue((key_path_ + "\\Profiles\\" + profile).c_str(), "State", state);
}

HRESULT ReadProfileNames(std::vector<std::string>* names) {
  names->clear();
  MapiRef<IProfAdmin> admin;
  MapiRef<IMAPITable> table;
  SizedSPropTagArray<2> columns;
  columns.aulPropTag[0] = PR_DISPLAY_NAME;
  columns.aulPropTag[1] = PR_DEFAULT_PROFILE;
  ULONG count = 0;
  SRowSet* rows = nullptr;
  HRESULT hr;
  if (FAILED(hr = MAPIAdminProfiles(0, admin.put())) ||
      FAILED(hr = admin->GetProfileTable(0, table.put())) ||
      FAILED(hr = table->SetColumns(columns.get(), 0)) ||
      FAILED(hr = table->GetRowCount(0, &count)) ||
      FAILED(hr = table->QueryRows(static_cast<LONG>(count), 0, &rows))) {
    return hr;
  }
  const ULONG got = rows == nullptr ? 0 : rows->cRows;
  if (got < count) {
    FreeProws(rows);
    return E_FAIL;
  }
  for (ULONG i = 0; i < got; ++i) {
    const SRow& row = (&rows->aRow[0])[i];
    if (row.cValues < 1 || PROP_TYPE(row.lpProps[0].ulPropTag) != PT_STRING8) continue;
    names->push_back(row.lpProps[0].Value.lpszA);
  }
  FreeProws(rows);
  return S_OK;
}

HRESULT CMAPIRegistry::LoadProfiles() {
  profiles_.clear();
  position_ = 0;
  std::vector<std::string> names;
  const HRESULT hr = ReadProfileNames(&names);
  if (FAILED(hr)) return hr;
  for (const std::string& name : names) {
    if (GetProfileState(name) == 1) profiles_.insert(profiles_.begin(), name);
  }
  return S_OK;
}

HRESULT CMAPIRegistry::FirstRoot(std::unique_ptr<CSessionNode>* node) {
  const HRESULT hr = LoadProfiles();
  if (FAILED(hr)) return hr;
  if (profiles_.empty()) return 18;
  position_ = 1;
  return MakeRoot(profiles_[0], false, node);
}

HRESULT CMAPIRegistry::NextRoot(std::unique_ptr<CSessionNode>* node) {
  if (position_ >= profiles_.size()) return 18;
  return MakeRoot(profiles_[position_++], true, node);
}

HRESULT CMAPIRegistry::MakeRoot(const std::string& profile, bool next,
                                std::unique_ptr<CSessionNode>* node) {
  if (worker_ == nullptr) return E_FAIL;
  MapiRef<IMAPISession> session;
  const HRESULT hr = worker_->GetSession(profile, session.put());
  if (FAILED(hr)) return hr;
  if (next) worker_->OpenAllMessageStores(session.get());
  *node = std::make_unique<CSessionNode>(session.get(), GetIPPS() == 1, GetPublic() == 1, profile);
  return S_OK;
}

void CMAPIRegistry::LoadFilter() {
  HKEY handle = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, file_key_path_.c_str(), 0, KEY_READ, &handle) !=
      ERROR_SUCCESS) {
    return;
  }
  RegCloseKey(handle);
  bool wrong = false;
  if (ReadDword(file_key_path_, "IndexAll", &wrong).value_or(0) == 1) {
    index_all_ = 1;
    return;
  }
  const std::string extensions = file_key_path_ + "\\IndexedExtensions";
  if (!RegKeyExists(extensions.c_str())) return;
  for (const NamedValue& value : ListValues(extensions)) {
    if (value.type != REG_DWORD) continue;
    if (value.name == " No Extension") {
      no_extension_ = value.Dword();
    } else if (value.Dword() != 0) {
      if (!list_) list_.emplace();
      list_->push_back(value.name);
    }
  }
}

bool CMAPIRegistry::IsIndexedExtension(const std::string& extension) {
  if (!list_) {
    index_all_ = no_extension_ = 0;
    LoadFilter();
  }
  if (index_all_ != 0) return true;
  const size_t start = extension.find_first_not_of('.');
  const std::string bare = start == std::string::npos ? "" : extension.substr(start);
  if (bare.empty()) return no_extension_ != 0;
  if (!list_) return false;
  for (const std::string& entry : *list_) {
    if (Upper(entry) == Upper(bare)) return true;
  }
  return false;
}

bool CMAPIRegistry::AcceptObject(const ObjectIdentity& identity) {
  if (identity.kind != kKindAttachment || identity.attachMethod == ATTACH_EMBEDDED_MSG) return true;
  return IsIndexedExtension(identity.extension);
}

}  // namespace mapi_agent
