#include "platform/files/fs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(FsTest, StatPathKinds) {
  const std::string root = testing::TestRoot();
  std::ofstream(root + "/f") << "x";
  EXPECT_EQ(PathKind::kFile, StatPath(root + "/f"));
  EXPECT_EQ(PathKind::kDirectory, StatPath(root));
  EXPECT_EQ(PathKind::kMissing, StatPath(root + "/none"));
  EXPECT_EQ(PathKind::kMissing, StatPath(""));
}

TEST(FsTest, IsFileLockedSeesAnotherDescriptionsLock) {
  const std::string path = testing::TestRoot() + "/lock";
  std::ofstream(path) << "x";
  EXPECT_FALSE(IsFileLocked(path));
  int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_SH));
  EXPECT_TRUE(IsFileLocked(path));
  close(fd);
  EXPECT_FALSE(IsFileLocked(path));
  EXPECT_FALSE(IsFileLocked(path + "-missing"));
}

TEST(FsTest, CurrentDirAndModule) {
  char buf[4096];
  ASSERT_NE(nullptr, getcwd(buf, sizeof buf));
  EXPECT_EQ(buf, CurrentDir());
  std::string exe = ModuleFileName(nullptr);
  EXPECT_NE(std::string::npos, exe.find("platform_tests"));
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Real renames and removals, with a log of the steps and one step failed.
class FailingSteps : public ReplaceSteps {
 public:
  explicit FailingSteps(std::string fail) : fail_(std::move(fail)) {}
  bool SyncTemp() override { return Step("sync"); }
  bool CloseTemp() override { return Step("close"); }
  bool Rename(const std::string& from, const std::string& to) override {
    return Step("rename") && ::rename(from.c_str(), to.c_str()) == 0;
  }
  bool Remove(const std::string& path) override {
    return Step("remove") && ::unlink(path.c_str()) == 0;
  }
  bool SyncFolder(const std::string& dir) override { return Step("syncdir") && !dir.empty(); }
  std::string log;

 private:
  bool Step(const char* name) {
    log += log.empty() ? name : std::string(" ") + name;
    return fail_ != name;
  }
  std::string fail_;
};

TEST(FsTest, FinishReplaceLeavesTheOldFileWhenAStepBeforeTheRenameFails) {
  struct {
    const char* fail;
    bool written;
    const char* steps;
    bool result;
    const char* target;
  } cases[] = {
      {"", true, "sync close rename syncdir", true, "new"},
      {"", false, "close remove", false, "old"},
      {"sync", true, "sync close remove", false, "old"},
      {"close", true, "sync close remove", false, "old"},
      {"rename", true, "sync close rename remove", false, "old"},
      // Renamed already: the new file stays, but is not sure to survive.
      {"syncdir", true, "sync close rename syncdir", false, "new"},
  };
  const std::string path = testing::TestRoot() + "/target";
  const std::string temp = path + ".tmp";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.fail) + (c.written ? "" : " not written"));
    std::ofstream(path) << "old";
    std::ofstream(temp) << "new";
    FailingSteps steps(c.fail);
    EXPECT_EQ(FinishReplace(&steps, temp, path, c.written), c.result);
    EXPECT_EQ(steps.log, c.steps);
    EXPECT_EQ(Slurp(path), c.target);
    EXPECT_EQ(StatPath(temp), PathKind::kMissing);
  }
}

TEST(FsTest, ReplaceFileContentsWritesAPrivateFileAndLeavesNoTemporary) {
  const std::string dir = testing::TestRoot() + "/d";
  ASSERT_TRUE(std::filesystem::create_directory(dir));
  const std::string path = dir + "/tree";
  std::ofstream(path) << "old contents";
  for (const std::string& bytes : {std::string("new\0bytes", 9), std::string()}) {
    ASSERT_TRUE(ReplaceFileContents(path, bytes));
    EXPECT_EQ(Slurp(path), bytes);
    struct stat st;
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              1);
  }
  EXPECT_FALSE(ReplaceFileContents(dir + "/missing/f", "x"));
}

}  // namespace
}  // namespace lumora

namespace lumora {
namespace {

TEST(FsTest, WriteThenRenameAndRenameNoReplace) {
  const std::string root = testing::TestRoot();
  std::filesystem::create_directories(root + "/tmp");
  std::filesystem::create_directories(root + "/cur");
  auto read = [](const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  ASSERT_TRUE(WriteThenRename(root + "/tmp/m", "one", root + "/cur/m"));
  EXPECT_FALSE(std::filesystem::exists(root + "/tmp/m"));
  EXPECT_EQ(read(root + "/cur/m"), "one");
  EXPECT_EQ(std::filesystem::status(root + "/cur/m").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // A later write replaces; a temporary name in use is refused.
  ASSERT_TRUE(WriteThenRename(root + "/tmp/m", "two", root + "/cur/m"));
  EXPECT_EQ(read(root + "/cur/m"), "two");
  std::ofstream(root + "/tmp/busy") << "other";
  EXPECT_FALSE(WriteThenRename(root + "/tmp/busy", "three", root + "/cur/m"));
  EXPECT_EQ(read(root + "/cur/m"), "two");

  std::ofstream(root + "/cur/taken") << "kept";
  EXPECT_FALSE(RenameNoReplace(root + "/cur/m", root + "/cur/taken"));
  EXPECT_EQ(read(root + "/cur/taken"), "kept");
  EXPECT_TRUE(RenameNoReplace(root + "/cur/m", root + "/tmp/moved"));
  EXPECT_FALSE(std::filesystem::exists(root + "/cur/m"));
  EXPECT_EQ(read(root + "/tmp/moved"), "two");
}

}  // namespace
}  // namespace lumora
