// The update installer: when it asks and when not, each button's exit code
// and stored AvailableVersion, the notes it offers, the "unknown" versions,
// the reader's failure, and a kit that fails its checks.
#include "install/ins/AStaticInstallDlg.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "install/ins/AUpgradeCompleteDlg.h"
#include "platform/controls/message_box.h"
#include "platform/kit/push_engine.h"
#include "platform/settings/registry.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"

namespace {

using lumora::testing::SetRegNumber;
using lumora::testing::SetRegText;

namespace fs = std::filesystem;
using lumora::testing::KitEntry;
using lumora::testing::ReadBytes;
using lumora::testing::Snapshot;
using lumora::testing::WriteBytes;
using lumora::testing::WriteKit;

const std::string kPushKey = std::string(kProductRootKey) + "\\Push";
constexpr char kNone[] = "<none>";

std::string GetString(const std::string& key, const char* name) {
  std::string text;
  return ReadMachineString(key.c_str(), name, 256, &text) ? text : kNone;
}

// What a run showed and did.
struct Seen {
  bool asked = false;
  std::string installed_text, new_text;
  bool completed = false;
  bool notes_offered = false;
  std::vector<std::string> boxes;
  std::vector<std::string> opened;
};

class StaticInstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rAutoUpgrades", 0);  // unreadable counts as set
    app_ = lumora::testing::TestRoot() + "/app";
    base_ = lumora::testing::TestRoot() + "/data";
    kit_ = base_ + "/cd";
    fs::create_directories(app_);
    fs::create_directories(kit_);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
    lumora::SetMessageBoxSink([this](const lumora::MessageBoxRecord& r) {
      seen_.boxes.push_back(r.caption + ": " + r.text);
    });
  }
  void TearDown() override { lumora::SetMessageBoxSink({}); }

  // An installed release of `version` (none: no notes) and a kit of
  // `kit_version` (none: no kit notes).
  void Prepare(const char* version, const char* kit_version) {
    fs::remove_all(app_);
    fs::remove_all(kit_);
    fs::create_directories(app_);
    fs::create_directories(kit_);
    if (version != nullptr) {
      WriteKit(kit_, version, {{"TIV_BRINDO", std::string("indexer ") + version, 0755}});
      ASSERT_EQ(pushApiStaticInstall(), 0);
    } else {
      WriteBytes(app_ + "/TIV_BRINDO", "indexer", 0755);
    }
    if (kit_version != nullptr) {
      WriteKit(kit_, kit_version, {{"TIV_BRINDO", std::string("indexer ") + kit_version, 0755}});
    }
  }

  // Runs the installer; `button` answers the question (0: nobody does),
  // `check_notes` ticks the completed dialog's box.
  INT RunInstaller(bool install_mode, UINT button, bool check_notes = false,
                   bool opener_works = true) {
    seen_ = Seen();
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      if (d.template_id() == 130) {
        seen_.completed = true;
        seen_.notes_offered = d.IsControlVisible(kIdcDisplayNotes);
        if (check_notes) d.CheckDlgButton(kIdcDisplayNotes, 1);
        d.Click(IDOK);
        return;
      }
      if (d.template_id() != 132) return;
      MSG msg;
      while (!d.ended() && PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      seen_.asked = !d.ended() && IsWindowVisible(d.hwnd());
      seen_.installed_text = d.GetDlgItemText(kIdcInstalledVersion);
      seen_.new_text = d.GetDlgItemText(kIdcNewVersion);
      if (seen_.asked && button != 0) {
        EXPECT_TRUE(d.Click(button));
      }
    });
    AStaticInstallDlg dlg(install_mode);
    dlg.open_file = [&](const std::string& path) {
      seen_.opened.push_back(path);
      return opener_works;
    };
    return dlg.Run();
  }

  std::string app_, base_, kit_;
  Seen seen_;
};

TEST_F(StaticInstallTest, WhenItAsksAndWhatEachAnswerDoes) {
  struct Case {
    const char* name;
    bool install_mode;
    DWORD method;           // rInstallMethod: flag bit 1
    const char* installed;  // installed version, null: none
    const char* kit;        // kit version
    const char* offered;    // stored AvailableVersion, null: none
    UINT button;            // answer to the question, 0: nobody answers
    bool asked;
    INT exit;
    const char* stored;  // AvailableVersion after
    bool offered_notes;
  } cases[] = {
      {"install mode never asks", true, 1, "1.0", "2.2.0", nullptr, 0, false, 1, kNone, false},
      {"install mode, declined before", true, 1, "1.0", "2.2.0", "2.2.0", 0, false, 1, "2.2.0",
       false},
      {"normal mode without bit 1", false, 0, "1.0", "2.2.0", nullptr, 0, false, 1, kNone, true},
      {"engine allows a last-part change", false, 1, "2.1.0", "2.1.7", nullptr, 0, false, 1, kNone,
       true},
      {"stored 2.1.0, kit 2.1.7: declined before", false, 1, "1.0", "2.1.7", "2.1.0", 0, false, 0,
       "2.1.0", false},
      {"stored 2.1.0, kit 2.2.0: asks, Install Now", false, 1, "1.0", "2.2.0", "2.1.0", IDOK, true,
       1, "2.2.0", false},
      {"Don't Install Now", false, 1, "1.0", "2.2.0", nullptr, kIdcDontInstall, true, 0, "2.2.0",
       false},
      {"Cancel", false, 1, "1.0", "2.2.0", "2.1.0", IDCANCEL, true, 2, "2.1.0", false},
      {"nobody answers: Don't Install Now", false, 1, "1.0", "2.2.0", nullptr, 0, true, 0, "2.2.0",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.installed, c.kit);
    RegDeleteTree(HKEY_LOCAL_MACHINE, kPushKey.c_str());
    SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rInstallMethod", c.method);
    SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rAutoUpgrades", 0);
    if (c.offered) SetRegText(HKEY_LOCAL_MACHINE, kPushKey, "AvailableVersion", c.offered);
    EXPECT_EQ(RunInstaller(c.install_mode, c.button), c.exit);
    EXPECT_EQ(seen_.asked, c.asked);
    if (c.asked) {
      EXPECT_EQ(seen_.installed_text, std::string("Currently installed version: ") + c.installed);
      EXPECT_EQ(seen_.new_text, std::string("New version available: ") + c.kit);
    }
    EXPECT_EQ(GetString(kPushKey, "AvailableVersion"), c.stored);
    EXPECT_EQ(seen_.completed, c.exit == 1);
    EXPECT_EQ(seen_.notes_offered, c.offered_notes);
    const std::string running = ReadBytes(app_ + "/TIV_BRINDO");
    EXPECT_EQ(running, std::string("indexer ") + (c.exit == 1 ? c.kit : c.installed));
    EXPECT_EQ(fs::exists(kit_ + "/kdt.txt"), c.exit != 1);  // a kit not taken stays
    if (c.exit == 1) {
      EXPECT_EQ(seen_.boxes, std::vector<std::string>{});
    }
  }
}

TEST_F(StaticInstallTest, MissingNotesReadUnknown) {
  Prepare(nullptr, nullptr);
  SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rInstallMethod", 1);
  EXPECT_EQ(RunInstaller(false, IDCANCEL), 2);
  EXPECT_TRUE(seen_.asked);
  EXPECT_EQ(seen_.installed_text, "Currently installed version: unknown");
  EXPECT_EQ(seen_.new_text, "New version available: unknown");
}

TEST_F(StaticInstallTest, ReaderFailureShowsString4AndEnds3) {
  RegDeleteTree(HKEY_LOCAL_MACHINE, kProductRootKey);
  EXPECT_EQ(RunInstaller(false, 0), 3);
  EXPECT_EQ(seen_.boxes,
            std::vector<std::string>{"Trovix Update Error: System error 1 \n You will need to "
                                     "re-install Trovix. If this problem persists then please "
                                     "Contact your program vendor."});
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
  EXPECT_EQ(RunInstaller(true, 0), 3);  // no indexer in the program folder
  EXPECT_NE(seen_.boxes.at(0).find("System error 2 "), std::string::npos);
}

TEST_F(StaticInstallTest, UncheckedKitKeepsOldFilesShowsString9TracesAndEnds2) {
  Prepare("2.1.0", "2.2.0");
  WriteBytes(kit_ + "/TIV_BRINDO", "tampered", 0755);
  const auto before = Snapshot(app_);
  EXPECT_EQ(RunInstaller(true, 0), 2);
  EXPECT_EQ(Snapshot(app_), before);
  EXPECT_EQ(seen_.boxes, std::vector<std::string>{
                             "Trovix Update Error: Failed while installing file TIV_BRINDO "});
  const std::string log = ReadBytes(base_ + "/logs/tideEngine.log");
  EXPECT_NE(log.find("code 2: Failed while installing file TIV_BRINDO 2.1.0\n"), std::string::npos)
      << log;
}

TEST_F(StaticInstallTest, UpdateNotesOpenTheInstalledNotesOrShowString2) {
  Prepare("1.0", "2.2.0");
  SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rInstallMethod", 1);
  const std::string notes = app_ + "/kdt.txt";
  const std::string notes_text = ReadBytes(notes);
  ASSERT_FALSE(notes_text.empty());
  // The button with an opener that works; one that fails, so that the
  // notes' text is shown; one that fails on notes gone, so that string 2
  // is; then Cancel.
  struct Case {
    bool works;
    bool notes_gone;
    std::vector<std::string> boxes;
  };
  const Case kCases[] = {
      {true, false, {}},
      {false, false, {"Update Notes: " + notes_text}},
      {false, true,
       {"Trovix Update Error: The Update Notes  file " + notes + " could not be launched."}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.works << c.notes_gone);
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      MSG msg;
      while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      EXPECT_TRUE(d.Click(kIdcUpdateNotes));
      d.Click(IDCANCEL);
    });
    seen_ = Seen();
    AStaticInstallDlg dlg(false);
    dlg.open_file = [&](const std::string& path) {
      seen_.opened.push_back(path);
      if (c.notes_gone) fs::rename(path, path + ".away");
      return c.works;
    };
    EXPECT_EQ(dlg.Run(), 2);
    EXPECT_EQ(seen_.opened, std::vector<std::string>{notes});
    EXPECT_EQ(seen_.boxes, c.boxes);
    if (c.notes_gone) fs::rename(notes + ".away", notes);
  }
  // The completed dialog's box, ticked, opens the new notes.
  SetRegNumber(HKEY_LOCAL_MACHINE, kPushKey, "rInstallMethod", 0);
  EXPECT_EQ(RunInstaller(false, 0, true), 1);
  EXPECT_TRUE(seen_.notes_offered);
  EXPECT_EQ(seen_.opened, std::vector<std::string>{notes});
}

}  // namespace
