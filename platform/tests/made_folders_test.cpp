// Folders the product made, noted as made and removed again once empty.
#include "platform/kit/made_folders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/testing/test_root.h"

namespace lumora {
namespace {

TEST(MadeFolders, OnlyFoldersMadeHereGoAndOnlyOnceEmpty) {
  const std::string root = testing::TestRoot();
  const std::string had = root + "/had";
  ASSERT_TRUE(MakeDirs(had));
  ASSERT_TRUE(MakeNotedDirs(had + "/a/b/"));
  ASSERT_TRUE(MakeNotedDirs(had + "/a/c"));
  EXPECT_FALSE(MadeFolder(had));
  EXPECT_TRUE(MadeFolder(had + "/a"));
  EXPECT_TRUE(MadeFolder(had + "/a/b"));
  std::ofstream(had + "/a/b/kept") << "a person's file";

  RemoveMadeFolders();
  EXPECT_EQ(StatPath(had + "/a/c"), PathKind::kMissing);
  EXPECT_EQ(StatPath(had + "/a/b/kept"), PathKind::kFile);
  EXPECT_FALSE(MadeFolder(had + "/a/c"));
  EXPECT_TRUE(MadeFolder(had + "/a"));

  std::remove((had + "/a/b/kept").c_str());
  RemoveMadeFolders();
  EXPECT_EQ(StatPath(had + "/a"), PathKind::kMissing);
  EXPECT_EQ(StatPath(had), PathKind::kDirectory);
  EXPECT_FALSE(MadeFolder(had + "/a"));
}

// A mail folder the product made (cur, new, tmp) goes only whole: while
// one part holds mail all three stay, so mail programs still read it.
TEST(MadeFolders, AMailFolderThatHoldsMailStaysWhole) {
  const std::string maildir = testing::TestRoot() + "/Maildir";
  ASSERT_TRUE(MakeDirs(maildir + "/cur"));
  for (const char* kept : {"/cur", "/new", "/tmp"}) {
    SCOPED_TRACE(kept);
    for (const char* part : {"", "/cur", "/new", "/tmp"}) {
      ASSERT_TRUE(MakeNotedDirs(maildir + "/.Sent" + part));
    }
    const std::string mail = maildir + "/.Sent" + kept + "/1.host:2,S";
    std::ofstream(mail) << "a sent reply";
    RemoveMadeFolders();
    for (const char* part : {"/cur", "/new", "/tmp"}) {
      EXPECT_EQ(StatPath(maildir + "/.Sent" + part), PathKind::kDirectory) << part;
    }
    EXPECT_EQ(StatPath(mail), PathKind::kFile);
    EXPECT_TRUE(MadeFolder(maildir + "/.Sent"));

    std::remove(mail.c_str());
    RemoveMadeFolders();
    EXPECT_EQ(StatPath(maildir + "/.Sent"), PathKind::kMissing);
    EXPECT_EQ(StatPath(maildir + "/cur"), PathKind::kDirectory);
    EXPECT_TRUE(MadeFolders().empty());
  }
}

}  // namespace
}  // namespace lumora
