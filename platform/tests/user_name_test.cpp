// The password database's names of users, as the platform gives them.
#include "platform/kernel/user_name.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

namespace lumora {
namespace {

TEST(UserName, TheCurrentAccountIsThisProcesssPasswordEntry) {
  const passwd* entry = getpwuid(getuid());
  ASSERT_NE(entry, nullptr);
  const UserAccount account = CurrentUserAccount();
  EXPECT_EQ(account.login, entry->pw_name);
  const std::string comment = entry->pw_gecos != nullptr ? entry->pw_gecos : "";
  EXPECT_EQ(account.full_name, comment.substr(0, comment.find(',')));
  EXPECT_EQ(account.full_name.find(','), std::string::npos);
}

}  // namespace
}  // namespace lumora
