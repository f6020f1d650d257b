// Looks a user id up with getpwuid_r, growing the buffer as asked.
#include "platform/kernel/user_name.h"

#include <pwd.h>

#include <cerrno>
#include <vector>

namespace lumora {

std::string UserName(uint32_t uid) {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int rc =
        getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr || found->pw_name == nullptr) return std::string();
    return found->pw_name;
  }
}

}  // namespace lumora
