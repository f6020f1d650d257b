// Which hook records make this process load a library: records of this
// user's, that no one else may write, naming a library inside the install
// folder, in a runtime folder that is this user's alone. The records here
// are written by the test and held as an installer holds them; a hook
// installed through SetWindowsHookEx from the install folder is the control
// that loads (and the change that makes the process read the records).
#include "platform/windows/hook.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/fd.h"
#include "platform/files/paths.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/shared_library.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/window_internal.h"

namespace lumora {
namespace {

constexpr char kProductRoot[] =
    "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";
// The user that other users' files are given to (nobody).
constexpr uid_t kOtherUser = 65534;
// Record handles far above those the window layer hands out.
constexpr HHOOK kFirstRecord = 0xFF0000;

std::string RealPath(const std::string& path) {
  char* real = realpath(path.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string out = real;
  free(real);
  return out;
}

class ScopedXdg {
 public:
  explicit ScopedXdg(const std::string& dir) { setenv("XDG_RUNTIME_DIR", dir.c_str(), 1); }
  ~ScopedXdg() { unsetenv("XDG_RUNTIME_DIR"); }
};

class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = RealPath(testing::TestRoot());
    app_ = root_ + "/app";
    outside_ = root_ + "/outside";
    ASSERT_EQ(0, mkdir(app_.c_str(), 0700));
    ASSERT_EQ(0, mkdir(outside_.c_str(), 0700));
    testing::SetRegText(HKEY_LOCAL_MACHINE, kProductRoot, "AppPath", app_);
    Library(app_ + "/control.so");
    control_ = SharedLibrary::Open(app_ + "/control.so");
    ASSERT_TRUE(control_.has_value());
  }

  void TearDown() override {
    held_.clear();
    if (installed_ != 0) UnhookWindowsHookEx(installed_);
    internal::CheckHooks();  // lets go of the libraries of this test's records
    xdg_.reset();
  }

  // A copy of the test plug-in at `path`.
  static void Library(const std::string& path) {
    std::filesystem::copy_file(testing::BinDir() + "/lumora_test_plugin.so", path);
  }

  // Writes a record for `library` at `file` with `mode`, held open and
  // locked as its installer would hold it.
  UniqueFd& Record(const std::string& file, const std::string& library, mode_t mode) {
    UniqueFd fd = OpenFd(file, O_RDWR | O_CREAT | O_EXCL, 0600);
    EXPECT_TRUE(fd.valid()) << file;
    EXPECT_EQ(0, flock(fd.get(), LOCK_EX));
    const std::string body = std::to_string(WH_GETMESSAGE) + "\n" + library + "\nLumoraTestHook\n";
    EXPECT_EQ(static_cast<ssize_t>(body.size()), WriteFull(fd.get(), body.data(), body.size()));
    EXPECT_EQ(0, fchmod(fd.get(), mode));
    held_.push_back(std::move(fd));
    return held_.back();
  }

  static std::string RecordName(HHOOK id) {
    char name[32];
    snprintf(name, sizeof(name), "hook-%06X", id);
    return name;
  }

  // The hooks folder of the runtime folder now in use.
  static std::string HooksDir() {
    const std::string dir = RuntimeDir() + "/hooks";
    EXPECT_TRUE(MakeDirs(dir));
    return dir;
  }

  // Installs the control hook and reads the records: the libraries loaded.
  std::vector<std::string> InstallAndLoad() {
    installed_ = SetWindowsHookEx(WH_GETMESSAGE, control_->Function<HOOKPROC>("LumoraTestHook"),
                                  control_->handle(), 0);
    EXPECT_NE(0u, installed_);
    internal::CheckHooks();
    std::vector<std::string> loaded = LoadedHookLibraries();
    EXPECT_TRUE(IsIn(loaded, app_ + "/control.so"));
    return loaded;
  }

  // <root>/xdg/lumora with a record for `library`, as another user would
  // have planted it: to be spoilt by the caller before it is the runtime
  // folder.
  UniqueFd& Plant(const std::string& library) {
    Library(library);
    EXPECT_EQ(0, mkdir((root_ + "/xdg").c_str(), 0700));
    EXPECT_EQ(0, mkdir(Planted().c_str(), 0700));
    EXPECT_EQ(0, mkdir((Planted() + "/hooks").c_str(), 0700));
    return Record(Planted() + "/hooks/" + RecordName(kFirstRecord), library, 0600);
  }
  std::string Planted() const { return root_ + "/xdg/lumora"; }

  static bool IsIn(const std::vector<std::string>& loaded, const std::string& path) {
    return std::find(loaded.begin(), loaded.end(), path) != loaded.end();
  }

  std::string root_, app_, outside_;
  std::optional<SharedLibrary> control_;
  std::deque<UniqueFd> held_;  // deque: references to records stay valid
  HHOOK installed_ = 0;
  std::optional<ScopedXdg> xdg_;
};

TEST_F(HookTest, RecordsOfThisUserLoadOnlyLibrariesInsideTheInstallFolder) {
  enum How {
    kNamed,       // the record names the library's own path
    kDotDot,      // through <app>/../outside
    kLinkOut,     // through a link inside the install folder
    kRecordLink,  // the record itself is a link to a record elsewhere
  };
  struct Case {
    const char* what;
    bool inside;  // where the library file lies
    How how;
    mode_t mode;  // of the record
    bool loaded;
  };
  const Case cases[] = {
      {"inside", true, kNamed, 0600, true},
      {"inside, record readable by others", true, kNamed, 0644, true},
      {"outside", false, kNamed, 0600, false},
      {"outside through ..", false, kDotDot, 0600, false},
      {"outside through a link inside", false, kLinkOut, 0600, false},
      {"inside, record writable by others", true, kNamed, 0602, false},
      {"inside, record writable by its group", true, kNamed, 0620, false},
      {"inside, record is a link", true, kRecordLink, 0600, false},
  };
  const std::string hooks = HooksDir();
  std::vector<std::string> files;  // the library file of each case
  HHOOK id = kFirstRecord;
  for (const Case& c : cases) {
    const std::string name = "case" + std::to_string(id) + ".so";
    const std::string file = (c.inside ? app_ : outside_) + "/" + name;
    Library(file);
    files.push_back(file);
    std::string named = file;
    if (c.how == kDotDot) named = app_ + "/../outside/" + name;
    if (c.how == kLinkOut) {
      named = app_ + "/link-" + name;
      ASSERT_EQ(0, symlink(file.c_str(), named.c_str()));
    }
    const std::string record = hooks + "/" + RecordName(id);
    if (c.how == kRecordLink) {
      const std::string elsewhere = root_ + "/record-" + std::to_string(id);
      Record(elsewhere, named, c.mode);
      ASSERT_EQ(0, symlink(elsewhere.c_str(), record.c_str()));
    } else {
      Record(record, named, c.mode);
    }
    ++id;
  }
  const std::vector<std::string> loaded = InstallAndLoad();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(cases[i].loaded, IsIn(loaded, files[i]));
  }
  EXPECT_EQ(3u, loaded.size());  // the control and the two that count
}

// Records that another user made in this user's runtime folder; needs the
// right to give files away.
TEST_F(HookTest, RecordsOfAnotherUserAreNotLoaded) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  struct Case {
    const char* what;
    bool inside;
  };
  const Case cases[] = {{"naming a library outside", false}, {"naming a library inside", true}};
  const std::string hooks = HooksDir();
  std::vector<std::string> files;
  HHOOK id = kFirstRecord;
  for (const Case& c : cases) {
    const std::string file = (c.inside ? app_ : outside_) + "/case" + std::to_string(id) + ".so";
    Library(file);
    files.push_back(file);
    UniqueFd& record = Record(hooks + "/" + RecordName(id++), file, 0600);
    if (fchown(record.get(), kOtherUser, kOtherUser) != 0) {
      GTEST_SKIP() << "files cannot be given to user " << kOtherUser;
    }
  }
  const std::vector<std::string> loaded = InstallAndLoad();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_FALSE(IsIn(loaded, files[i]));
  }
}

// A runtime folder under $XDG_RUNTIME_DIR that others can have written into
// is not read at all, however good the records in it look.
TEST_F(HookTest, RecordsOfAWritableRuntimeFolderAreNotLoaded) {
  const std::string file = app_ + "/planted.so";
  Plant(file);
  ASSERT_EQ(0, chmod(Planted().c_str(), 0777));
  xdg_.emplace(root_ + "/xdg");
  EXPECT_FALSE(IsIn(InstallAndLoad(), file));
  EXPECT_EQ(root_ + "/run", RuntimeDir());
}

TEST_F(HookTest, RecordsOfAnotherUsersRuntimeFolderAreNotLoaded) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const std::string file = outside_ + "/planted.so";
  UniqueFd& record = Plant(file);
  for (const std::string& path : {Planted(), Planted() + "/hooks"}) {
    if (chown(path.c_str(), kOtherUser, kOtherUser) != 0) {
      GTEST_SKIP() << "files cannot be given to user " << kOtherUser;
    }
  }
  ASSERT_EQ(0, fchown(record.get(), kOtherUser, kOtherUser));
  xdg_.emplace(root_ + "/xdg");
  EXPECT_FALSE(IsIn(InstallAndLoad(), file));
  EXPECT_EQ(root_ + "/run", RuntimeDir());
}

// Installing a hook whose procedure lies outside the install folder fails,
// and leaves no record.
TEST_F(HookTest, InstallingFromOutsideTheInstallFolderFails) {
  const std::string file = outside_ + "/outside.so";
  Library(file);
  auto library = SharedLibrary::Open(file);
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(0u, SetWindowsHookEx(WH_GETMESSAGE, library->Function<HOOKPROC>("LumoraTestHook"),
                                 library->handle(), 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
  EXPECT_TRUE(std::filesystem::is_empty(HooksDir()));
}

}  // namespace
}  // namespace lumora
