// Folder-relative removal: patterns take only writable regular files of the
// one folder, listed files take their emptied folders along, trees go
// whole; a link anywhere is never followed.
#include "platform/kit/tree_remove.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/kit_fixture.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::Snapshot;
using lumora::testing::WriteBytes;

class TreeRemoveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot() + "/tree";
    outside_ = lumora::testing::TestRoot() + "/outside";
    WriteBytes(outside_ + "/target.log", "keep me");
    outside_before_ = Snapshot(outside_);
  }
  std::string root_, outside_;
  std::map<std::string, std::string> outside_before_;
};

TEST_F(TreeRemoveTest, PatternsRemoveOnlyWritableRegularFilesOfTheFolder) {
  WriteBytes(root_ + "/a.log", "1");
  WriteBytes(root_ + "/B.LOG", "2");
  WriteBytes(root_ + "/page.htm", "3");
  WriteBytes(root_ + "/readonly.log", "4", 0444);
  WriteBytes(root_ + "/keep.dat", "5");
  WriteBytes(root_ + "/sub.log/inner.log", "6");
  fs::create_symlink(outside_ + "/target.log", root_ + "/link.log");
  EXPECT_EQ(lumora::RemoveMatchingFiles(root_, {"*.log", "*.htm", "*.so"}), 3u);
  const auto left = Snapshot(root_);
  for (const char* gone : {"a.log", "B.LOG", "page.htm"}) EXPECT_EQ(left.count(gone), 0u) << gone;
  for (const char* kept : {"readonly.log", "keep.dat", "sub.log/inner.log", "link.log"}) {
    EXPECT_EQ(left.count(kept), 1u) << kept;
  }
  EXPECT_EQ(Snapshot(outside_), outside_before_);
  // A missing folder, and a folder that is a link, remove nothing.
  EXPECT_EQ(lumora::RemoveMatchingFiles(root_ + "/missing", {"*"}), 0u);
  fs::create_symlink(outside_, root_ + "/linked");
  EXPECT_EQ(lumora::RemoveMatchingFiles(root_ + "/linked", {"*"}), 0u);
  EXPECT_EQ(Snapshot(outside_), outside_before_);
}

TEST_F(TreeRemoveTest, ListedFilesGoWithTheFoldersTheyLeaveEmpty) {
  WriteBytes(root_ + "/a", "1");
  WriteBytes(root_ + "/d/b", "2");
  WriteBytes(root_ + "/d/e/c", "3");
  WriteBytes(root_ + "/d/foreign", "4");
  fs::create_symlink(outside_ + "/target.log", root_ + "/link");
  fs::create_symlink(outside_, root_ + "/via");
  EXPECT_EQ(lumora::RemoveListedFiles(root_, {"a", "d/b", "d/e/c", "missing", "link",
                                              "via/target.log", "../outside/target.log"}),
            3u);
  const std::map<std::string, std::string> expected = {{"d", "d"},
                                                       {"d/foreign", "f 644 4"},
                                                       {"link", "l " + outside_ + "/target.log"},
                                                       {"via", "l " + outside_}};
  EXPECT_EQ(Snapshot(root_), expected);
  EXPECT_EQ(Snapshot(outside_), outside_before_);
}

TEST_F(TreeRemoveTest, TreeGoesWholeWithoutFollowingLinks) {
  WriteBytes(root_ + "/x/y/z", "1", 0444);
  fs::create_symlink(outside_, root_ + "/x/into-outside");
  EXPECT_TRUE(lumora::RemoveTree(root_));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_)));
  EXPECT_EQ(Snapshot(outside_), outside_before_);
  // The path itself a link: the link goes, its target stays.
  fs::create_symlink(outside_, root_);
  EXPECT_TRUE(lumora::RemoveTree(root_));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_)));
  EXPECT_EQ(Snapshot(outside_), outside_before_);
  EXPECT_TRUE(lumora::RemoveTree(root_));  // already gone
}

}  // namespace
