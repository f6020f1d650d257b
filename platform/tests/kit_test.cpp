// Kit manifests: what parses, what is refused, and the file checks.
#include "platform/kit/kit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/testing/test_root.h"

namespace lumora {
namespace {

const std::string kAbcSha = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";

TEST(KitManifest, ParsesOrRefuses) {
  const std::string line = "file " + kAbcSha + " 3 755 ";
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"LUMORA-KIT 1\nversion 2.1\n" + line + "bin/TIV_INS\n\nnotes here\n", true},
      {"LUMORA-KIT 1\nversion 2\n\n", true},
      {"LUMORA-KIT 2\nversion 2\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a\n", false},  // no empty line
      {"LUMORA-KIT 1\nversion 2\n" + line + "../x\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a/..\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "...a/..b\n\n", true},  // dots in names
      {"LUMORA-KIT 1\nversion 2\n" + line + "/etc/x\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a//b\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a/./b\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a/\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a\n" + line + "a\n\n", false},  // twice
      {"LUMORA-KIT 1\nversion 2\nfile " + kAbcSha + " 3 1755 a\n\n", false},
      {"LUMORA-KIT 1\nversion 2\nfile " + kAbcSha + " -3 755 a\n\n", false},
      {"LUMORA-KIT 1\nversion 2\nfile " + kAbcSha.substr(1) + " 3 755 a\n\n", false},
      {"LUMORA-KIT 1\nversion 2\nfile " + kAbcSha + " 3 755 a\rb\n\n", false},
      {"LUMORA-KIT 1\nversion 2\n" + line + "a\n\n" + std::string(kKitManifestMax, 'x'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 120));
    std::string error;
    const auto manifest = ParseKitManifest(c.text, &error);
    EXPECT_EQ(manifest.has_value(), c.ok) << error;
  }
  const auto manifest = ParseKitManifest(cases[0].text);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version, "2.1");
  ASSERT_EQ(manifest->files.size(), 1u);
  EXPECT_EQ(manifest->files[0].mode, 0755u);
  EXPECT_EQ(manifest->files[0].size, 3u);
  EXPECT_EQ(manifest->notes, "notes here\n");
}

TEST(KitManifest, VerifiesSizeHashAndRegularFile) {
  const std::string dir = testing::TestRoot() + "/kit";
  mkdir(dir.c_str(), 0700);
  std::ofstream(dir + "/good") << "abc";
  std::ofstream(dir + "/flipped") << "abd";
  std::ofstream(dir + "/longer") << "abcd";
  ASSERT_EQ(symlink((dir + "/good").c_str(), (dir + "/link").c_str()), 0);
  EXPECT_EQ(Sha256Hex("abc"), kAbcSha);
  for (const char* name : {"good", "flipped", "longer", "link", "missing"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(VerifyKitFile(dir, KitFile{kAbcSha, 3, 0644, name}), std::string(name) == "good");
  }
}

TEST(KitManifest, DurableCopyKeepsModeAndReplaces) {
  const std::string dir = testing::TestRoot();
  std::ofstream(dir + "/from") << "new bytes";
  std::ofstream(dir + "/to") << "old";
  ASSERT_TRUE(CopyFileDurably(dir + "/from", dir + "/to", 0750));
  EXPECT_EQ(*ReadRegularFile(dir + "/to", 100), "new bytes");
  struct stat st;
  ASSERT_EQ(stat((dir + "/to").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_FALSE(CopyFileDurably(dir + "/missing", dir + "/to", 0750));
  EXPECT_EQ(*ReadRegularFile(dir + "/to", 100), "new bytes");
}

}  // namespace
}  // namespace lumora
