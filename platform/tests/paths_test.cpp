// Per-user places: the root's folders, and the runtime folder that is used
// only when no other user can have put anything into it.
#include "platform/files/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "platform/kernel/process.h"
#include "platform/mfc/CException.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

// The user that other users' files are given to (nobody).
constexpr uid_t kOtherUser = 65534;

class ScopedXdg {
 public:
  explicit ScopedXdg(const std::string& dir) { setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); }
  ~ScopedXdg() { unsetenv("XDG_RUNTIME_DIR"); }
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

unsigned Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PathsTest, FoldersLiveUnderTheRootWithPrivateMode) {
  const std::string& root = testing::TestRoot();
  EXPECT_EQ(root, RootDir());
  EXPECT_EQ(root + "/run", RuntimeDir());
  EXPECT_EQ(root + "/settings.db", SettingsPath());
  EXPECT_EQ(0700u, Mode(RuntimeDir()));
}

TEST(PathsTest, RuntimeFolderFollowsXdgRuntimeDir) {
  const std::string xdg = testing::TestRoot() + "/xdg";
  ScopedXdg env(xdg);
  EXPECT_EQ(xdg + "/lumora", RuntimeDir());
}

// What stands at $XDG_RUNTIME_DIR/lumora (and the folder above it) decides
// whether it is used; when it is not, the root's own folder is, and what
// stood there is left as it was.
TEST(PathsTest, RuntimeFolderUnderXdgOnlyWhenPrivate) {
  struct Case {
    const char* what;
    std::function<void(const std::string& xdg)> make;  // given $XDG_RUNTIME_DIR, 0700
    bool used;
  };
  const Case cases[] = {
      {"made fresh", [](const std::string&) {}, true},
      {"already private", [](const std::string& xdg) { mkdir((xdg + "/lumora").c_str(), 0700); },
       true},
      {"mode 0777",
       [](const std::string& xdg) {
         mkdir((xdg + "/lumora").c_str(), 0700);
         chmod((xdg + "/lumora").c_str(), 0777);
       },
       false},
      {"mode 0755",
       [](const std::string& xdg) {
         mkdir((xdg + "/lumora").c_str(), 0700);
         chmod((xdg + "/lumora").c_str(), 0755);
       },
       false},
      {"a link to a private folder",
       [](const std::string& xdg) {
         mkdir((xdg + "/elsewhere").c_str(), 0700);
         symlink((xdg + "/elsewhere").c_str(), (xdg + "/lumora").c_str());
       },
       false},
      {"a file",
       [](const std::string& xdg) {
         close(open((xdg + "/lumora").c_str(), O_CREAT | O_WRONLY, 0600));
       },
       false},
      {"under a folder anyone may write", [](const std::string& xdg) { chmod(xdg.c_str(), 0777); },
       false},
      {"under a folder anyone may write, with the sticky bit",
       [](const std::string& xdg) { chmod(xdg.c_str(), 01777); }, true},
      {"under a folder its group may write",
       [](const std::string& xdg) { chmod(xdg.c_str(), 0770); }, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xdg = testing::TestRoot() + "/xdg" + std::to_string(n++);
    ASSERT_EQ(0, mkdir(xdg.c_str(), 0700));
    c.make(xdg);
    const unsigned before = Mode(xdg + "/lumora");
    ScopedXdg env(xdg);
    if (c.used) {
      EXPECT_EQ(xdg + "/lumora", RuntimeDir());
      EXPECT_EQ(0700u, Mode(xdg + "/lumora"));
    } else {
      EXPECT_EQ(testing::TestRoot() + "/run", RuntimeDir());
      EXPECT_EQ(before, Mode(xdg + "/lumora"));
    }
  }
}

// Relative to the test's root, so that a folder made in error is removed
// with it.
TEST(PathsTest, RelativeXdgRuntimeDirIsIgnored) {
  char* cwd = getcwd(nullptr, 0);
  ASSERT_NE(nullptr, cwd);
  ASSERT_EQ(0, chdir(testing::TestRoot().c_str()));
  {
    ScopedXdg env("xdg");
    EXPECT_EQ(testing::TestRoot() + "/run", RuntimeDir());
  }
  EXPECT_EQ(0, chdir(cwd));
  free(cwd);
}

// A relative root is made absolute once, against the folder the program
// started in, and the program runs again with it, so that it and every
// program it starts (whatever their working folders) serve one root.
TEST(PathsTest, ARelativeRootIsMadeAbsoluteBeforeTheProgramRuns) {
  const std::string out = testing::TestRoot() + "/root.txt";
  const std::string own = GivenRoot();
  static const std::pair<const char*, const char*> kCases[] = {
      {"lumora-root", "/lumora-root"},
      {"a/../b/root/", "/a/../b/root"},
      {"./r", "/./r"},
  };
  for (const auto& [value, absolute] : kCases) {
    SCOPED_TRACE(value);
    unlink(out.c_str());
    UseRoot(value);
    auto child =
        Process::Start({testing::BinDir() + "/lumora_helper", "root", out}, testing::TestRoot());
    UseRoot(own);
    ASSERT_TRUE(child.has_value());
    ASSERT_EQ(child->Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(child->ExitCode(), 0);
    EXPECT_EQ(ReadAll(out), testing::TestRoot() + absolute);
  }
}

// The folders above a root that making it made are noted in it, outermost
// first; a root whose folders stood is noted nothing.
TEST(PathsTest, FoldersMadeAboveTheRootAreNotedInIt) {
  const std::string own = GivenRoot();
  const std::string top = testing::TestRoot() + "/home";
  UseRoot(top + "/.local/share/lumora");
  mkdir(top.c_str(), 0700);
  const std::string root = RootDir();
  UseRoot(own);
  EXPECT_EQ(ReadAll(root + "/" + kMadeParentsFile), top + "/.local\n" + top + "/.local/share\n");
  UseRoot(top + "/.local/share/other");
  const std::string other = RootDir();
  UseRoot(own);
  struct stat st;
  EXPECT_NE(0, stat((other + "/" + kMadeParentsFile).c_str(), &st));
}

// Made with an umask that would leave it unusable, the folder still gets
// 0700.
TEST(PathsTest, RuntimeFolderMadeUnderAnyUmaskIsPrivate) {
  const mode_t old = umask(0277);
  const std::string dir = RuntimeDir();
  umask(old);
  EXPECT_EQ(testing::TestRoot() + "/run", dir);
  EXPECT_EQ(0700u, Mode(dir));
}

TEST(PathsTest, RuntimeFolderThatCannotBePrivateIsAnError) {
  const std::string run = testing::TestRoot() + "/run";
  ASSERT_EQ(0, mkdir(run.c_str(), 0700));
  ASSERT_EQ(0, chmod(run.c_str(), 0777));
  EXPECT_THROW(RuntimeDir(), CFileException);
  // No runtime folder under $XDG_RUNTIME_DIR changes that.
  const std::string xdg = testing::TestRoot() + "/xdg";
  ASSERT_EQ(0, mkdir(xdg.c_str(), 0777));
  ASSERT_EQ(0, chmod(xdg.c_str(), 0777));
  ScopedXdg env(xdg);
  EXPECT_THROW(RuntimeDir(), CFileException);
}

// Another user's folder, or another user's folder above ours, is never the
// runtime folder; needs the right to give files away.
TEST(PathsTest, RuntimeFolderOfAnotherUserIsNotUsed) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  struct Case {
    const char* what;
    const char* owned;  // the folder given to the other user, below the test's xdg
  };
  const Case cases[] = {{"the runtime folder", "/lumora"}, {"the folder above it", ""}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string xdg = testing::TestRoot() + "/xdg" + std::to_string(n++);
    ASSERT_EQ(0, mkdir(xdg.c_str(), 0700));
    ASSERT_EQ(0, mkdir((xdg + "/lumora").c_str(), 0700));
    if (chown((xdg + c.owned).c_str(), kOtherUser, kOtherUser) != 0) {
      GTEST_SKIP() << "files cannot be given to user " << kOtherUser;
    }
    ScopedXdg env(xdg);
    EXPECT_EQ(testing::TestRoot() + "/run", RuntimeDir());
  }
  // The root's own folder (made above) of another user's: nothing is used.
  ASSERT_EQ(0, chown((testing::TestRoot() + "/run").c_str(), kOtherUser, kOtherUser));
  EXPECT_THROW(RuntimeDir(), CFileException);
}

}  // namespace
}  // namespace lumora
