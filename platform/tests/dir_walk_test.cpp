#include "platform/files/dir_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/user_name.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(DirWalk, ListsSortedWithKindsFollowingLinks) {
  const std::string dir = testing::TestRoot() + "/w";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
  std::ofstream(dir + "/b.txt") << "x";
  ASSERT_EQ(symlink("sub", (dir + "/a-link").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (dir + "/dangling").c_str()), 0);
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::vector<DirEntry> entries;
  ASSERT_EQ(ListDirectory(dir, &entries), 0);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[0].name, "a-link");
  EXPECT_EQ(entries[0].kind, EntryKind::kDirectory);
  EXPECT_EQ(entries[1].kind, EntryKind::kFile);
  EXPECT_EQ(entries[2].kind, EntryKind::kMissing);
  EXPECT_EQ(entries[3].kind, EntryKind::kOther);
  EXPECT_EQ(entries[4].name, "sub");
  for (const DirEntry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(e.link, e.name == "a-link" || e.name == "dangling");
  }
  EXPECT_EQ(ProbeRead(dir + "/fifo"), EINVAL);  // never blocks
  EXPECT_EQ(ProbeRead(dir + "/b.txt"), 0);
  EXPECT_EQ(ProbeRead(dir + "/none"), ENOENT);
  EXPECT_EQ(RealPath(dir + "/a-link"), RealPath(dir + "/sub"));
  EXPECT_NE(ListDirectory(dir + "/b.txt", &entries), 0);
}

// The canonical form is the one realpath(3) gives, through links at any
// depth, "..", links to links, and a relative path; a path that does not
// lead to a file has none.
TEST(DirWalk, RealPathIsTheSystemsCanonicalForm) {
  const std::string dir = testing::TestRoot() + "/r";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/a").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((dir + "/a/b").c_str(), 0700), 0);
  std::ofstream(dir + "/a/b/f.txt") << "x";
  ASSERT_EQ(symlink("a/b", (dir + "/to-b").c_str()), 0);
  ASSERT_EQ(symlink("to-b", (dir + "/to-to-b").c_str()), 0);
  ASSERT_EQ(symlink("../b/f.txt", (dir + "/a/b/f-link").c_str()), 0);
  ASSERT_EQ(symlink("gone", (dir + "/dangling").c_str()), 0);
  struct BackHome {
    std::unique_ptr<char, decltype(&free)> was{getcwd(nullptr, 0), &free};
    ~BackHome() {
      if (was) {
        EXPECT_EQ(chdir(was.get()), 0);
      }
    }
  } back_home;
  ASSERT_EQ(chdir((dir + "/a").c_str()), 0);
  const std::string expected_file = RealPath(dir) + "/a/b/f.txt";
  const struct {
    std::string path;
    std::string real;
  } cases[] = {
      {dir + "/a/b/f.txt", expected_file},
      {dir + "/to-to-b/f.txt", expected_file},
      {dir + "/to-b/../b/./f.txt", expected_file},
      {dir + "/a/b/f-link", expected_file},
      {"b/f.txt", expected_file},
      {dir + "/to-b", RealPath(dir) + "/a/b"},
      {dir + "/dangling", ""},
      {dir + "/a/none", ""},
      {dir + "/a/b/f.txt/x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(RealPath(c.path), c.real);
    std::unique_ptr<char, decltype(&free)> system(realpath(c.path.c_str(), nullptr), &free);
    EXPECT_EQ(RealPath(c.path), system ? std::string(system.get()) : std::string());
  }
  FileStatus status{};
  EXPECT_EQ(ProbeRead(dir + "/to-b/f.txt", &status), 0);
  EXPECT_EQ(status.size, 1u);
  EXPECT_EQ(status.mtime, StatFile(dir + "/a/b/f.txt")->mtime);
}

// Containment resolves links and ".." in the path before it compares, so
// no spelling of a path leads out of the folders unseen.
TEST(DirWalk, LiesWithinResolvesThePathFirst) {
  const std::string base = RealPath(testing::TestRoot());
  const std::string root = base + "/root";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  ASSERT_EQ(mkdir((root + "/sub").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((base + "/rootless").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((base + "/out").c_str(), 0700), 0);
  std::ofstream(root + "/sub/in.txt") << "x";
  std::ofstream(base + "/out/secret.txt") << "x";
  ASSERT_EQ(symlink("../out", (root + "/out-link").c_str()), 0);
  ASSERT_EQ(symlink((base + "/out/secret.txt").c_str(), (root + "/file-out").c_str()), 0);
  ASSERT_EQ(symlink("sub/in.txt", (root + "/file-in").c_str()), 0);
  ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);
  const std::vector<std::string> roots = {root};
  static const struct {
    const char* path;  // below the test root
    bool within;
    bool opens;  // by OpenFileWithin: within, and a regular file
  } kCases[] = {
      {"/root", true, false},
      {"/root/sub/in.txt", true, true},
      {"/root/file-in", true, true},
      {"/root/sub/../sub/in.txt", true, true},
      {"/root/out-link", false, false},
      {"/root/out-link/secret.txt", false, false},
      {"/root/file-out", false, false},
      {"/root/sub/../../out/secret.txt", false, false},
      {"/root/dangling", false, false},
      {"/root/missing.txt", false, false},
      {"/rootless", false, false},  // a name that begins with the root's is not below it
      {"/out/secret.txt", false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(LiesWithin(base + c.path, roots), c.within);
    EXPECT_EQ(OpenFileWithin(base + c.path, roots).valid(), c.opens);
  }
  EXPECT_TRUE(LiesWithin(base + "/out/secret.txt", {"/"}));
  EXPECT_FALSE(LiesWithin(root + "/sub/in.txt", {}));
}

// A name swapped back and forth between a file and a link to a file
// outside, while it is opened: what is opened is always the file inside.
TEST(DirWalk, OpenFileWithinNeverOpensASwappedInLinksFile) {
  const std::string base = RealPath(testing::TestRoot());
  const std::string root = base + "/root";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  std::ofstream(root + "/inside.txt") << "inside";
  std::ofstream(base + "/outside.txt") << "outside";
  ASSERT_EQ(symlink((base + "/outside.txt").c_str(), (root + "/out-link").c_str()), 0);
  ASSERT_EQ(link((root + "/inside.txt").c_str(), (root + "/file").c_str()), 0);
  ASSERT_EQ(link((root + "/inside.txt").c_str(), (root + "/file-copy").c_str()), 0);
  const std::string name = root + "/file";
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    // Each rename puts a file or the link in place in one step.
    const std::string link_copy = root + "/link-copy";
    while (!stop) {
      symlink((base + "/outside.txt").c_str(), link_copy.c_str());
      rename(link_copy.c_str(), name.c_str());
      link((root + "/inside.txt").c_str(), (root + "/file-copy").c_str());
      rename((root + "/file-copy").c_str(), name.c_str());
    }
  });
  int opened = 0;
  for (int i = 0; i < 10000; ++i) {
    UniqueFd fd = OpenFileWithin(name, {root});
    if (!fd) continue;
    ++opened;
    char buf[16] = {};
    ASSERT_EQ(ReadFull(fd.get(), buf, sizeof buf), 6);
    ASSERT_EQ(std::string(buf, 6), "inside");
  }
  stop = true;
  swapper.join();
  EXPECT_GT(opened, 0);
  errno = 0;
  EXPECT_FALSE(OpenFileWithin(root + "/out-link", {root}));
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(OpenFileWithin(root, {root}));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_FALSE(OpenFileWithin(root + "/missing", {root}));
  EXPECT_EQ(errno, ENOENT);
}

// A root's folder is its path resolved; the computer's own name stands for
// the home folder.
TEST(DirWalk, RootFoldersOfAPathOrOfTheComputer) {
  const std::string base = RealPath(testing::TestRoot());
  ASSERT_EQ(mkdir((base + "/home").c_str(), 0700), 0);
  ASSERT_EQ(symlink("home", (base + "/home-link").c_str()), 0);
  const char* old_home = std::getenv("HOME");
  const std::string saved = old_home != nullptr ? old_home : "";
  setenv("HOME", (base + "/home-link").c_str(), 1);
  std::string host = HostName();
  for (char& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::vector<std::string> computer = RootFolders(host);
  if (old_home != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  if (!host.empty()) {
    EXPECT_EQ(computer, std::vector<std::string>{base + "/home"});
  }
  EXPECT_EQ(RootFolders(base + "/home-link/"), std::vector<std::string>{base + "/home"});
  EXPECT_TRUE(RootFolders(base + "/missing").empty());
  EXPECT_TRUE(RootFolders("").empty());
}

TEST(DirWalk, PrivacyAndTempFiles) {
  const std::string dir = testing::TestRoot() + "/p";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  EXPECT_TRUE(IsPrivateToUser(dir));
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_FALSE(IsPrivateToUser(dir));
  ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
  auto a = MakeTempFile(dir, "t");
  auto b = MakeTempFile(dir, "t");
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->path, b->path);
  EXPECT_TRUE(IsPrivateToUser(a->path));
  EXPECT_EQ(UserName(0), "root");
}

// The kernel names a file unlinked while open with " (deleted)" after its
// old path: that name is no path, and no folder holds it.
TEST(DirWalk, RealPathOfAFileUnlinkedWhileOpenIsNoPath) {
  const std::string root = RealPath(testing::TestRoot());
  const std::string name = root + "/gone.txt";
  std::ofstream(name) << "x";
  UniqueFd fd = OpenReadOnly(name);
  ASSERT_TRUE(fd);
  ASSERT_EQ(unlink(name.c_str()), 0);
  const std::string through = "/proc/self/fd/" + std::to_string(fd.get());
  EXPECT_EQ(RealPath(through), "");
  EXPECT_FALSE(LiesWithin(through, {root}));
}

}  // namespace
}  // namespace lumora
