// The push engine stand-in: the version block of a notes file, the
// install-without-asking check, the checked installation with the failing
// file named, the trace log, and the undo of an unfinished installation at
// the next call; the encrypted file, kept in the clear here.
#include "platform/kit/push_engine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "platform/kit/kit_install.h"
#include "platform/mfc/CException.h"
#include "platform/settings/registry.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/test_root.h"

namespace {

namespace fs = std::filesystem;
using lumora::testing::KitEntry;
using lumora::testing::ReadBytes;
using lumora::testing::Snapshot;
using lumora::testing::WriteBytes;
using lumora::testing::WriteKit;

constexpr char kRoot[] = "SOFTWARE\\KorvaneSystems\\Lumora Search\\Local Desk\\CurrentVersion";

class PushEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = lumora::testing::TestRoot() + "/app";
    base_ = lumora::testing::TestRoot() + "/data";
    kit_ = base_ + "/cd";
    fs::create_directories(app_);
    fs::create_directories(kit_);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kRoot, &key), ERROR_SUCCESS);
    for (const auto& [name, value] : {std::pair{"AppPath", app_}, std::pair{"BasePath", base_}}) {
      RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                    static_cast<DWORD>(value.size() + 1));
    }
    RegCloseKey(key);
  }

  std::string Version(const std::string& notes) {
    const unsigned char* block = pushGetIPVN(notes.c_str());
    return block == nullptr ? "<null>" : reinterpret_cast<const char*>(block + 6);
  }

  std::string app_, base_, kit_;
};

TEST_F(PushEngineTest, TwoFileKitNotesAndVersionBlockByteForByte) {
  WriteKit(kit_, "2.1.7", {{"TIV_BRINDO", "abc", 0755}, {"Images/x.gif", "GIF89a", 0644}},
           "Faster crawls.\n");
  const std::string notes = ReadBytes(kit_ + "/kdt.txt");
  EXPECT_EQ(
      notes,
      "LUMORA-KIT 1\n"
      "version 2.1.7\n"
      "file ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad 3 755 TIV_BRINDO\n"
      "file 610f5ae4d76e332636a17bd357fd6ce99029316a99d320280d4d77a746bf29e8 6 644 "
      "Images/x.gif\n"
      "\n"
      "Faster crawls.\n");
  const unsigned char* block = pushGetIPVN((kit_ + "/kdt.txt").c_str());
  ASSERT_NE(block, nullptr);
  const std::vector<unsigned char> expected = {12, 0, 0, 0, 1, 0, '2', '.', '1', '.', '7', 0};
  EXPECT_EQ(std::vector<unsigned char>(block, block + 12), expected);
  EXPECT_EQ(pushGetIPVN((app_ + "/kdt.txt").c_str()), nullptr);  // no notes
  WriteBytes(app_ + "/kdt.txt", "not a manifest");
  EXPECT_EQ(pushGetIPVN((app_ + "/kdt.txt").c_str()), nullptr);
}

TEST_F(PushEngineTest, CheckGivesOneForAutomaticUpgradesOrALastPartChange) {
  struct Case {
    const char* installed;  // null: no notes
    const char* kit;
    int flags;
    int result;
  } cases[] = {
      {"2.1.0", "2.1.7", 0, 1}, {"2.1.0", "2.2.0", 0, 0}, {"2.1.0", "2.2.0", 4, 1},
      {"2.1.0", "2.2.0", 2, 0}, {"2", "2", 0, 1},         {"2", "3", 0, 0},
      {"2", "2.0", 0, 1},       {nullptr, "2.1.7", 0, 0}, {nullptr, "2.1.7", 7, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed ? c.installed : "none") + " -> " + c.kit);
    fs::remove(app_ + "/kdt.txt");
    if (c.installed) WriteKit(app_, c.installed, {});
    WriteKit(kit_, c.kit, {});
    EXPECT_EQ(pushApiCheckIPVN((app_ + "/kdt.txt").c_str(), (kit_ + "/kdt.txt").c_str(), c.flags),
              c.result);
  }
}

TEST_F(PushEngineTest, StaticInstallChecksNamesTheFailedFileAndTraces) {
  WriteKit(kit_, "2.1.7", {{"TIV_BRINDO", "indexer", 0755}, {"libX.so", "x"}});
  WriteBytes(kit_ + "/libX.so", "y");
  EXPECT_EQ(pushApiStaticInstall(), lumora::kKitBad);
  EXPECT_STREQ(pushGetLastFile(), "libX.so");
  EXPECT_TRUE(Snapshot(app_).empty());
  pushTrace(nullptr, "Failed while installing file libX.so \nunknown", 2);
  const std::string log = ReadBytes(base_ + "/logs/tideEngine.log");
  EXPECT_NE(log.find(" code 2: Failed while installing file libX.so  unknown\n"), std::string::npos)
      << log;

  WriteBytes(kit_ + "/libX.so", "x");
  EXPECT_EQ(pushApiStaticInstall(), 0);
  EXPECT_EQ(ReadBytes(app_ + "/TIV_BRINDO"), "indexer");
  EXPECT_EQ(Version(app_ + "/kdt.txt"), "2.1.7");
  EXPECT_FALSE(fs::exists(kit_ + "/kdt.txt"));
}

TEST_F(PushEngineTest, NextCallUndoesAnUnfinishedInstallation) {
  WriteKit(kit_, "2.1.0", {{"TIV_BRINDO", "indexer 1", 0755}});
  ASSERT_EQ(pushApiStaticInstall(), 0);
  const auto old_release = Snapshot(app_);
  WriteKit(kit_, "2.2.0", {{"TIV_BRINDO", "indexer 2", 0755}, {"libX.so", "x"}});
  // Interrupted after its last move (the new notes are in), before the
  // commit: a journal remains.
  struct Interrupted {};
  std::string failed;
  EXPECT_THROW(
      lumora::InstallKit(kit_, app_, &failed,
                         [&](int) {
                           if (ReadBytes(app_ + "/kdt.txt").find("2.2.0") != std::string::npos) {
                             throw Interrupted();
                           }
                           return true;
                         }),
      Interrupted);
  EXPECT_TRUE(fs::exists(app_ + "/" + lumora::kKitJournalName));
  EXPECT_EQ(ReadBytes(app_ + "/TIV_BRINDO"), "indexer 2");
  EXPECT_EQ(Version(app_ + "/kdt.txt"), "2.1.0");
  EXPECT_EQ(Snapshot(app_), old_release);
}

TEST_F(PushEngineTest, EncryptFileAppendsTextsAsGivenForItsOwnerOnly) {
  const std::string path = base_ + "/usage.log";
  {
    AEncryptFile file(path, 1, 1, 12800, 25600);
    file << "one\n" << "two\n";
  }
  AEncryptFile(path, 1, 1, 12800, 25600) << "three\n";
  EXPECT_EQ(ReadBytes(path), "one\ntwo\nthree\n");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A folder in the file's place cannot be opened, even by root.
  fs::create_directories(base_ + "/taken");
  EXPECT_THROW(AEncryptFile(base_ + "/taken", 1, 1, 12800, 25600), CFileException);
}

}  // namespace
