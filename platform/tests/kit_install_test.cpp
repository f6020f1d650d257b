// The all-or-nothing kit installation: a release replaces another exactly;
// kits that fail their checks and folders reached through links change
// nothing; a failure at any step, or a kill -9 at any step followed by the
// next call, leaves exactly the old release or the new one.
#include "platform/kit/kit_install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/kernel/process.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::KitEntry;
using lumora::testing::Snapshot;
using lumora::testing::WriteBytes;
using lumora::testing::WriteKit;

const std::vector<KitEntry> kOldFiles = {
    {"TIV_BRINDO", "indexer 1", 0755}, {"Images/a.gif", "gif 1"}, {"old_only.txt", "old"}};
const std::vector<KitEntry> kNewFiles = {{"TIV_BRINDO", "indexer 2", 0755},
                                         {"Images/a.gif", "gif 1"},
                                         {"Images/b.gif", "gif 2", 0600},
                                         {"lib/deep/libX.so", "x", 0755}};

class KitInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = lumora::testing::TestRoot() + "/app";
    kit_ = lumora::testing::TestRoot() + "/data/cd";
    fs::create_directories(app_);
    fs::create_directories(kit_);
  }

  // The old release installed, a foreign file beside it, the new kit waiting.
  void PrepareUpdate() {
    fs::remove_all(app_);
    fs::remove_all(kit_);
    fs::create_directories(app_);
    WriteKit(kit_, "2.1.0", kOldFiles);
    std::string failed;
    ASSERT_EQ(lumora::InstallKit(kit_, app_, &failed), lumora::kKitInstalled) << failed;
    WriteBytes(app_ + "/user.ini", "foreign");
    old_ = Snapshot(app_);
    WriteKit(kit_, "2.1.7", kNewFiles);
  }

  std::map<std::string, std::string> NewRelease() {
    std::map<std::string, std::string> tree = old_;
    tree.erase("old_only.txt");
    tree["Images/b.gif"] = "f 600 gif 2";
    tree["TIV_BRINDO"] = "f 755 indexer 2";
    tree["lib"] = "d";
    tree["lib/deep"] = "d";
    tree["lib/deep/libX.so"] = "f 755 x";
    tree["kdt.txt"] = "f 644 " + lumora::testing::KitManifestText("2.1.7", kNewFiles);
    return tree;
  }

  std::string app_, kit_;
  std::map<std::string, std::string> old_;
};

TEST_F(KitInstallTest, NewReleaseReplacesOldExactlyAndKitIsEmptied) {
  PrepareUpdate();
  std::string failed;
  ASSERT_EQ(lumora::InstallKit(kit_, app_, &failed), lumora::kKitInstalled) << failed;
  EXPECT_EQ(Snapshot(app_), NewRelease());
  EXPECT_TRUE(Snapshot(kit_).empty());
}

TEST_F(KitInstallTest, KitThatFailsItsChecksChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(const std::string& kit)> spoil;
    int code;
    const char* failed;
  } cases[] = {
      {"no manifest", [](const std::string& k) { fs::remove(k + "/kdt.txt"); }, lumora::kKitMissing,
       "kdt.txt"},
      {"manifest garbage",
       [](const std::string& k) { WriteBytes(k + "/kdt.txt", "LUMORA-KIT 1\n"); }, lumora::kKitBad,
       "kdt.txt"},
      {"flipped byte", [](const std::string& k) { WriteBytes(k + "/TIV_BRINDO", "indexer 3"); },
       lumora::kKitBad, "TIV_BRINDO"},
      {"truncated", [](const std::string& k) { WriteBytes(k + "/Images/b.gif", "gif"); },
       lumora::kKitBad, "Images/b.gif"},
      {"listed file missing", [](const std::string& k) { fs::remove(k + "/lib/deep/libX.so"); },
       lumora::kKitBad, "lib/deep/libX.so"},
      {"listed file is a link",
       [](const std::string& k) {
         fs::rename(k + "/Images/a.gif", k + "/real.gif");
         fs::create_symlink(k + "/real.gif", k + "/Images/a.gif");
       },
       lumora::kKitBad, "Images/a.gif"},
      {"lists a name the installation keeps",
       [](const std::string& k) {
         WriteKit(k, "2.1.7", {{".kit-journal", "x"}});
       },
       lumora::kKitBad, ".kit-journal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareUpdate();
    c.spoil(kit_);
    const auto kit_before = Snapshot(kit_);
    std::string failed;
    EXPECT_EQ(lumora::InstallKit(kit_, app_, &failed), c.code);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(Snapshot(app_), old_);
    EXPECT_EQ(Snapshot(kit_), kit_before);
  }
}

TEST_F(KitInstallTest, NothingIsWrittenThroughALink) {
  const std::string outside = lumora::testing::TestRoot() + "/outside";
  fs::create_directories(outside);
  // A folder of the program folder that is a link to a folder elsewhere.
  PrepareUpdate();
  fs::create_symlink(outside, app_ + "/lib");
  old_ = Snapshot(app_);
  std::string failed;
  EXPECT_EQ(lumora::InstallKit(kit_, app_, &failed), lumora::kKitFolderBad);
  EXPECT_EQ(failed, "lib/deep/libX.so");
  EXPECT_EQ(Snapshot(app_), old_);
  EXPECT_TRUE(Snapshot(outside).empty());
  // The program folder itself a link.
  fs::create_symlink(app_, lumora::testing::TestRoot() + "/app-link");
  EXPECT_EQ(lumora::InstallKit(kit_, lumora::testing::TestRoot() + "/app-link", &failed),
            lumora::kKitFolderBad);
  EXPECT_EQ(Snapshot(app_), old_);
}

TEST_F(KitInstallTest, FailingEachStepInTurnRestoresTheOldRelease) {
  int steps = 0;
  for (int fail_at = 0;; ++fail_at) {
    SCOPED_TRACE(fail_at);
    PrepareUpdate();
    std::string failed;
    const int code =
        lumora::InstallKit(kit_, app_, &failed, [&](int step) { return step != fail_at; });
    if (code == lumora::kKitInstalled) {
      EXPECT_EQ(Snapshot(app_), NewRelease());
      steps = fail_at;
      break;
    }
    EXPECT_TRUE(code == lumora::kKitStageFailed || code == lumora::kKitSwapFailed) << code;
    EXPECT_EQ(Snapshot(app_), old_);
    ASSERT_LT(fail_at, 100);
  }
  EXPECT_GT(steps, 10);  // staging, journal, every move and the commit were failed in turn
}

TEST_F(KitInstallTest, KillAtSeededStepsThenRecoveryLeavesOldOrNewRelease) {
  PrepareUpdate();
  int steps = 0;
  {
    std::string failed;
    ASSERT_EQ(lumora::InstallKit(kit_, app_, &failed, [&](int) { return ++steps, true; }),
              lumora::kKitInstalled);
  }
  const std::string child = lumora::testing::BinDir() + "/kit_install_child";
  int old_seen = 0, new_seen = 0;
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    PrepareUpdate();
    std::mt19937 random(seed);
    const int kill_at = std::uniform_int_distribution<int>(0, steps)(random);
    auto process = lumora::Process::Start({child, kit_, app_, std::to_string(kill_at)});
    ASSERT_TRUE(process);
    ASSERT_EQ(process->Wait(INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(process->ExitCode(), kill_at < steps ? std::optional<int>(128 + 9)
                                                   : std::optional<int>(lumora::kKitInstalled));
    ASSERT_TRUE(lumora::RecoverKitInstall(app_));
    const auto tree = Snapshot(app_);
    if (tree == old_) {
      ++old_seen;
    } else {
      EXPECT_EQ(tree, NewRelease()) << "killed before step " << kill_at << " of " << steps;
      ++new_seen;
    }
  }
  EXPECT_EQ(old_seen + new_seen, 10);
  printf("kill -9 trials: %d old release, %d new release (of %d steps)\n", old_seen, new_seen,
         steps);
}

TEST(KitVersion, WithoutLastPart) {
  const std::pair<const char*, const char*> cases[] = {
      {"2.1.7", "2.1"}, {"2.1", "2"}, {"2", "2"}, {"", ""}, {"2.", "2"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(lumora::VersionWithoutLastPart(in), out) << in;
}

}  // namespace
