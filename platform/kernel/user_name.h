// The login name of a user id, from the password database.
#pragma once

#include <cstdint>
#include <string>

#include "platform/export.h"

namespace lumora {

// "" when the id has no entry.
PLATFORM_EXPORT std::string UserName(uint32_t uid);

}  // namespace lumora
