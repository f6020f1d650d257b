// Users as the password database names them: the login name of a user id,
// and this process's user's login and full name.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// "" when the id has no entry.
PLATFORM_EXPORT std::string UserName(uint32_t uid);

struct UserAccount {
  std::string login;
  // The account's comment up to its first comma, as stored (UTF-8 as a
  // rule).
  std::string full_name;
};

// This process's user; empty fields when it has no entry.
PLATFORM_EXPORT UserAccount CurrentUserAccount();

}  // namespace lumora
