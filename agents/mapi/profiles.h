// Profiles and their message stores.
//
// A profile lives in the settings store under
//   HKEY_CURRENT_USER\Software\Mail Profiles\<profile>
//     "Default"        DWORD, 1 for the default profile
//     Stores\<store>   one key a store:
//       "Path"         REG_SZ, the store's Maildir
//       "DisplayName"  REG_SZ (missing: the key's name)
//       "Default"      DWORD, 1 for the profile's default store
//       "Uid"          REG_BINARY, 16 random bytes, written once, in one
//                      transaction, when the store is first opened; a
//                      value of another type or size keeps the store shut
// or, for tests, in memory (AddMemoryProfile), where it hides a profile of
// the same name in the settings. Profiles list in name order.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agents/mapi/store_backend.h"

namespace mapi {

struct StoreConfig {
  std::string name;
  std::string display_name;
  std::string uid;  // kUidSize bytes
  bool is_default = false;
  // A public-folder store (in-memory profiles only): its PR_MDB_PROVIDER
  // is kPublicProviderUid.
  bool is_public = false;
  std::shared_ptr<StoreBackend> backend;
};

struct ProfileConfig {
  std::string name;
  bool is_default = false;
  std::vector<std::shared_ptr<const StoreConfig>> stores;
};

extern const char kProfilesKey[];
// PR_MDB_PROVIDER of a public-folder store (kUidSize bytes).
extern const char kPublicProviderUid[];  // "Software\\Mail Profiles"

// (name, default) of every profile, in name order (without regard to case).
std::vector<std::pair<std::string, bool>> ListProfiles();
// The profile with its stores, Uids made where missing; nullopt when there
// is no such profile.
std::optional<ProfileConfig> LoadProfile(const std::string& name);

// In-memory profiles for tests; they live until removed.
void AddMemoryProfile(ProfileConfig profile);
void RemoveMemoryProfile(const std::string& name);

}  // namespace mapi
