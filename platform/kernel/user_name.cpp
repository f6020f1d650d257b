// Looks users up with getpwuid_r, growing the buffer as asked.
#include "platform/kernel/user_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

namespace lumora {

namespace {

// The entry of `uid`, nullopt when there is none.
std::optional<UserAccount> LookUp(uint32_t uid) {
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
    if (rc != 0 || found == nullptr) return std::nullopt;
    UserAccount account;
    if (found->pw_name != nullptr) account.login = found->pw_name;
    const std::string comment = found->pw_gecos != nullptr ? found->pw_gecos : "";
    account.full_name = comment.substr(0, comment.find(','));
    return account;
  }
}

}  // namespace

std::string UserName(uint32_t uid) {
  const std::optional<UserAccount> account = LookUp(uid);
  return account ? account->login : std::string();
}

UserAccount CurrentUserAccount() { return LookUp(getuid()).value_or(UserAccount{}); }

}  // namespace lumora
