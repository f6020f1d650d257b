// The uninstaller and its helper library: No removes nothing; no command
// only tells to use the system's removal; a setup that starts gets Enter in
// its own confirmation box after the clean-up; a command that cannot start
// leads to the uninstaller's own removal, which takes exactly the product's
// files and keys and leaves foreign and read-only files, link targets and
// other keys.
#include "install/uninstall/CUinstallApp.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "applib/data_files.h"
#include "install/uninstall/uninstall_places.h"
#include "install/uninstall/uninstall_texts.h"
#include "platform/controls/message_box.h"
#include "platform/files/paths.h"
#include "platform/kit/made_folders.h"
#include "platform/settings/registry.h"
#include "platform/shell/desktop_entries.h"
#include "platform/testing/kit_fixture.h"
#include "platform/testing/registry_values.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "startup/startup/request_file_type.h"

namespace {

using lumora::testing::SetRegText;

namespace fs = std::filesystem;
using lumora::testing::ReadBytes;
using lumora::testing::Snapshot;
using lumora::testing::WriteBytes;
using lumora::testing::WriteKit;

const std::string kBrindoKey = std::string(kProductRootKey) + "\\Brindo";
constexpr char kAppPathsKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\TIV_BRINDO.EXE";
constexpr char kClassKey[] = "CLSID\\{07830D31-A95E-11cf-A12A-AA000400F8ED}";
constexpr char kForeignKey[] = "SOFTWARE\\Other\\Keep";

bool KeyExists(HKEY root, const std::string& key) {
  HKEY h = nullptr;
  if (RegOpenKey(root, key.c_str(), &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

std::string Shortcut(const std::string& exec) {
  return "[Desktop Entry]\nType=Application\nName=Lumora\nExec=" + exec + " --serve\n";
}

class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot();
    app_ = root_ + "/app";
    base_ = root_ + "/data";
    index_ = root_ + "/index";
    home_ = root_ + "/home";
    outside_ = root_ + "/../" + fs::path(root_).filename().string() + "-outside";
    setenv("HOME", home_.c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DESKTOP_DIR");
    boxes_.clear();
    lumora::SetMessageBoxSink(
        [this](const lumora::MessageBoxRecord& r) { boxes_.push_back(r.caption + ": " + r.text); });
  }
  void TearDown() override {
    lumora::SetMessageBoxSink({});
    lumora::SetMessageBoxAnswerer({});
    fs::remove_all(outside_);
  }

  // An installed product with data, index, shortcuts and keys, and foreign
  // things beside each.
  void Prepare(bool libraries = true) {
    for (const std::string& dir : {app_, base_, index_, home_, outside_}) fs::remove_all(dir);
    fs::remove(root_ + "/calls.log");
    const std::string bin = lumora::testing::BinDir();
    WriteKit(app_, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}, {"Images/a.gif", "gif"}});
    WriteBytes(app_ + "/user-notes.txt", "foreign");
    if (libraries) {
      fs::create_symlink(bin + "/standin/libTivLib.so", app_ + "/libTivLib.so");
      fs::create_symlink(bin + "/libTIV_IDX.so", app_ + "/libTIV_IDX.so");
      fs::create_symlink(bin + "/libtideEngine.so", app_ + "/libtideEngine.so");
    }
    WriteBytes(base_ + "/logs/Dispatcher.log", "log");
    WriteBytes(base_ + "/logs/readonly.log", "kept", 0444);
    WriteBytes(base_ + "/logs/sub/inner.log", "kept");
    WriteBytes(outside_ + "/target.log", "target");
    fs::create_symlink(outside_ + "/target.log", base_ + "/logs/link.log");
    WriteBytes(base_ + "/other/page.htm", "page");
    WriteBytes(base_ + "/cd/notes.txt", "kit notes");
    WriteBytes(base_ + "/sys/libTivHook.so", "spare");
    WriteBytes(base_ + "/lmbin/libTivHook.so", "hook");
    WriteBytes(base_ + "/keep.dat", "kept");
    WriteBytes(index_ + "/dataset", "dat_A:data::0:-1:\n");
    WriteBytes(index_ + "/dat_A", "data");
    WriteBytes(home_ + "/.local/share/applications/Lumora Search/ours.desktop",
               Shortcut(app_ + "/TIV_BRINDO"));
    WriteBytes(home_ + "/.local/share/applications/Lumora Search/theirs.desktop",
               Shortcut("/usr/bin/other"));
    WriteBytes(home_ + "/.local/share/applications/Lumora Trovix/ours.desktop",
               Shortcut("\"" + app_ + "/ZentaHub\""));
    WriteBytes(home_ + "/.config/autostart/Lumora Trovix.desktop", Shortcut(app_ + "/TIV_STARTUP"));
    WriteBytes(home_ + "/Desktop/Lumora Trovix.desktop", Shortcut(app_ + "/../elsewhere/x"));
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
    SetRegText(HKEY_LOCAL_MACHINE, kBrindoKey, "IndexDirectory", index_);
    SetRegText(HKEY_LOCAL_MACHINE, std::string(kProductRootKey) + "\\Agents\\File\\Roots\\r1",
               "Path", "/home");
    SetRegText(HKEY_LOCAL_MACHINE, kAppPathsKey, "", app_ + "/TIV_BRINDO");
    SetRegText(HKEY_CLASSES_ROOT, kClassKey + std::string("\\InprocServer32"), "", "x");
    SetRegText(HKEY_LOCAL_MACHINE, kForeignKey, "Value", "kept");
    SetRegText(HKEY_CURRENT_USER, kForeignKey, "Value", "kept");
  }

  std::map<std::string, std::string> Files() {
    std::map<std::string, std::string> all;
    for (const std::string& dir : {app_, base_, index_, home_, outside_}) {
      for (const auto& [path, what] : Snapshot(dir)) all[dir + "/" + path] = what;
    }
    return all;
  }

  void Run(std::vector<std::string> command, bool answer_yes = true, int looks = 5) {
    lumora::SetMessageBoxAnswerer([answer_yes](const lumora::MessageBoxRecord& r) {
      return r.caption == "Confirm File Deletion" ? std::optional<INT>(answer_yes ? IDYES : IDNO)
                                                  : std::nullopt;
    });
    CUinstallApp app(std::move(command));
    app.unsetlib_path = lumora::testing::BinDir() + "/libUnsetlib.so";
    app.looks = looks;
    app.InitInstance();
  }

  std::string root_, app_, base_, index_, home_, outside_;
  std::vector<std::string> boxes_;
};

const char kQuestion[] =
    "Confirm File Deletion: Are you sure you want to completely remove the selected application "
    "and all of its components?";

TEST_F(UninstallTest, NoChangesNothing) {
  Prepare();
  const auto before = Files();
  Run({"remove"}, false);
  EXPECT_EQ(Files(), before);
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
  EXPECT_EQ(boxes_, std::vector<std::string>{kQuestion});
}

TEST_F(UninstallTest, QuestionDefaultsToYesAndNoCommandOnlyShows59146) {
  Prepare();
  const auto before = Files();
  lumora::SetMessageBoxAnswerer({});
  CUinstallApp app({});
  app.unsetlib_path = lumora::testing::BinDir() + "/libUnsetlib.so";
  app.InitInstance();
  EXPECT_EQ(boxes_,
            (std::vector<std::string>{kQuestion,
                                      "Lumora Solo 97 Remove: You must use the Add/Remove Programs "
                                      "dialog box to remove this application."}));
  EXPECT_EQ(Files(), before);
  EXPECT_FALSE(fs::exists(root_ + "/calls.log"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
}

TEST_F(UninstallTest, QuestionComesFromTheLanguageLibrary) {
  Prepare();
  const std::string library = app_ + "/TIV_UINSTALLDE.so";
  struct Case {
    const char* language;
    const char* library;  // "copy": the tests' DE library; else these bytes
    const char* question;
  } cases[] = {
      {"EN", "copy", kQuestion},
      {"DE", "not a library", kQuestion},
      {"DE", "copy",
       "Confirm File Deletion: Wollen Sie die Anwendung wirklich vollstaendig entfernen?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.library);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "Language", c.language);
    fs::remove(library);
    if (std::string(c.library) == "copy") {
      fs::copy_file(lumora::testing::BinDir() + "/TIV_LANGDE.so", library);
    } else {
      WriteBytes(library, c.library);
    }
    boxes_.clear();
    Run({"remove"}, false);
    EXPECT_EQ(boxes_, std::vector<std::string>{c.question});
  }
  // After the run the built-in texts are back.
  EXPECT_STREQ(UninstallString(kIdsConfirmText),
               "Are you sure you want to completely remove the selected application and all of "
               "its components?");
}

TEST_F(UninstallTest, StartedSetupGetsEnterInItsOwnBoxAfterTheCleanUp) {
  Prepare();
  // A box of the same title in another process (this one) gets nothing.
  std::vector<std::string> foreign_keys;
  HWND foreign = lumora::CreateWindowWithHandler("#32770", "Confirm File Deletion", 0, 0, 0,
                                                 [&](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT {
                                                   if (msg == WM_KEYDOWN)
                                                     foreign_keys.push_back(std::to_string(w));
                                                   return 0;
                                                 });
  ASSERT_NE(foreign, 0u);
  const std::string log = root_ + "/setup.log";
  Run({lumora::testing::BinDir() + "/fake_setup", log}, true, 2000);
  ASSERT_TRUE(lumora::testing::Eventually([&] {
    return ReadBytes(log).find("key ") != std::string::npos;
  })) << ReadBytes(log);
  EXPECT_EQ(ReadBytes(log), "started after clean-up\nkey 13 81c0001\n");
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  EXPECT_TRUE(foreign_keys.empty());
  DestroyWindow(foreign);
  // The clean-up ran; the setup, not the uninstaller, removes programs and keys.
  EXPECT_EQ(ReadBytes(root_ + "/calls.log"), "terminate_procs\n");
  EXPECT_FALSE(fs::exists(base_ + "/logs/Dispatcher.log"));
  EXPECT_TRUE(fs::exists(app_ + "/TIV_BRINDO"));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
}

TEST_F(UninstallTest, UnstartableCommandRemovesExactlyTheProduct) {
  Prepare();
  auto expected = Files();
  for (const char* gone : {"/TIV_BRINDO", "/Images", "/Images/a.gif", "/kdt.txt"}) {
    expected.erase(app_ + gone);
  }
  for (const char* gone :
       {"/logs/Dispatcher.log", "/other/page.htm", "/cd/notes.txt", "/sys/libTivHook.so",
        "/lmbin/libTivHook.so", "/other", "/cd", "/sys", "/lmbin"}) {
    expected.erase(base_ + gone);
  }
  expected.erase(index_ + "/dataset");
  expected.erase(index_ + "/dat_A");
  for (const char* gone :
       {"/.local/share/applications/Lumora Search/ours.desktop",
        "/.local/share/applications/Lumora Trovix/ours.desktop",
        "/.local/share/applications/Lumora Trovix", "/.config/autostart/Lumora Trovix.desktop"}) {
    expected.erase(home_ + gone);
  }
  Run({"remove"});
  EXPECT_EQ(Files(), expected);
  EXPECT_FALSE(fs::exists(index_));
  EXPECT_EQ(ReadBytes(root_ + "/calls.log"), "terminate_procs\n");
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kAppPathsKey));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, kForeignKey));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kForeignKey));
  EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "SOFTWARE\\KorvaneSystems\\Lumora Search"));
  EXPECT_EQ(boxes_, std::vector<std::string>{kQuestion});
}

// What setup and the start-up program give the desktop session goes too.
TEST_F(UninstallTest, RemoveTakesTheLogOnEntriesAndTheRequestFileType) {
  Prepare();
  ASSERT_TRUE(lumora::WriteProductDesktopEntries(app_));
  ASSERT_TRUE(lumora::WriteAutostartEntry(lumora::kRunOnceAutostartFile, "Lumora Trovix Startup",
                                          {app_ + "/TIV_STARTUP", "-reboot"}));
  const std::string entries[] = {
      home_ + "/.config/autostart/" + lumora::kStartupAutostartFile,
      home_ + "/.config/autostart/" + lumora::kRunOnceAutostartFile,
      home_ + "/.local/share/mime/packages/" + lumora::kRequestTypeId + ".xml",
      home_ + "/.local/share/applications/" + lumora::kRequestTypeId + ".desktop",
  };
  for (const std::string& entry : entries) ASSERT_TRUE(fs::exists(entry)) << entry;
  Run({"remove"});
  for (const std::string& entry : entries) EXPECT_FALSE(fs::exists(entry)) << entry;
}

TEST_F(UninstallTest, CommandsThatCannotStartAreNeverSearchedOrRunThroughAShell) {
  // A program named on PATH, a relative name, a missing path, a folder.
  const std::string path_dir = root_ + "/path";
  WriteBytes(path_dir + "/setup", "#!/bin/sh\ntouch " + root_ + "/ran\n", 0755);
  setenv("PATH", (path_dir + ":" + getenv("PATH")).c_str(), 1);
  const std::vector<std::vector<std::string>> commands = {
      {"setup"}, {"./setup"}, {"/nonexistent/setup", "-x"}, {path_dir}, {"setup; touch x"}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    Prepare();
    Run(command);
    EXPECT_FALSE(fs::exists(root_ + "/ran"));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
    EXPECT_FALSE(fs::exists(app_ + "/TIV_BRINDO"));
    fs::remove_all(app_);
    fs::remove_all(base_);
    fs::remove_all(home_);
    fs::remove_all(outside_);
    fs::remove(root_ + "/calls.log");
  }
}

TEST_F(UninstallTest, IndexOutsideTheRootLosesOnlyItsOwnFiles) {
  index_ = outside_ + "/index";
  for (bool foreign : {true, false}) {
    SCOPED_TRACE(foreign);
    Prepare();
    SetRegText(HKEY_LOCAL_MACHINE, kBrindoKey, "IndexDirectory", index_);
    WriteBytes(index_ + "/dataset",
               "#name:index|data|locmap|param:value:tier(int):bucket(int):locmap\n"
               "ind_Aa:index::0:0:\ndat_A:data::0:-1:\nlocmap:locmap::0:-1:locmap\n"
               "../escape:data::0:-1:\n");
    for (const char* f :
         {"ind_Aa", "ind_Aa.1", "dat_A", "locmap", "dataset.old", "dataset.lock", "writer.lock"}) {
      WriteBytes(index_ + "/" + f, "x");
    }
    WriteBytes(outside_ + "/escape", "kept");
    if (foreign) WriteBytes(index_ + "/mine.txt", "kept");
    Run({"remove"});
    using Tree = std::map<std::string, std::string>;
    const Tree left = foreign ? Tree{{"mine.txt", "f 644 kept"}} : Tree{};
    EXPECT_EQ(Snapshot(index_), left);
    EXPECT_EQ(fs::exists(index_), foreign);
    EXPECT_EQ(ReadBytes(outside_ + "/escape"), "kept");
    fs::remove_all(outside_);
  }
}

TEST_F(UninstallTest, MissingLibrariesAreSkipped) {
  Prepare(false);
  SetRegText(HKEY_LOCAL_MACHINE, kBrindoKey, "IndexDirectory", outside_ + "/index");
  WriteBytes(outside_ + "/index/dataset", "dat_A:data::0:-1:\n");
  CUinstallApp app({"remove"});
  app.unsetlib_path = root_ + "/missing/libUnsetlib.so";
  app.InitInstance();
  EXPECT_TRUE(fs::exists(base_ + "/logs/Dispatcher.log"));  // no helper library ran
  EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, kProductRootKey));
  EXPECT_FALSE(fs::exists(app_ + "/TIV_BRINDO"));
  // The helper library without the libraries it loads from the program folder.
  Prepare(false);
  SetRegText(HKEY_LOCAL_MACHINE, kBrindoKey, "IndexDirectory", outside_ + "/index");
  WriteBytes(outside_ + "/index/dataset", "dat_A:data::0:-1:\n");
  Run({"remove"});
  EXPECT_FALSE(fs::exists(base_ + "/logs/Dispatcher.log"));
  EXPECT_FALSE(fs::exists(root_ + "/calls.log"));
  EXPECT_TRUE(fs::exists(outside_ + "/index/dataset"));  // no index library to read it
}

// Everything the product wrote under its root goes: programs, data, the
// index, the update kit, the converter plug-ins setup copied, the copies of
// mail and attachments and the data files of the runtime folder, the
// settings store with the message store's profile. The person's own files
// stay.
TEST_F(UninstallTest, NothingOfTheProductIsLeftUnderItsRoot) {
  WriteKit(app_, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}, {"Images/a.gif", "gif"}});
  WriteBytes(base_ + "/logs/TIV_BRINDO.LOG", "log");
  WriteBytes(base_ + "/cd/kdt.txt", "kit");
  WriteBytes(base_ + "/cd/TIV_BRINDO", "indexer", 0755);
  WriteBytes(base_ + "/cd/helper", "#!/bin/sh\n", 0755);
  WriteBytes(base_ + "/cd/Images/a.gif", "gif");
  WriteBytes(base_ + "/lmbin/Custom/TIV_PDF.so", "plug-in", 0600);
  WriteBytes(base_ + "/other/viewer/TIV1234.tmp", "copy");
  WriteBytes(base_ + "/sys/" + data_files::kCrawlInHand, "LLCH");
  WriteBytes(base_ + "/sys/" + data_files::kCrawlPassOver, "LLCP");
  WriteBytes(index_ + "/dataset", "dat_A:data::0:-1:\n");
  // The runtime folder is made private by its owner, as the programs make it.
  const std::string run = lumora::RuntimeDir();
  ASSERT_EQ(run, root_ + "/run");
  WriteBytes(run + "/mail-view/message.eml", "Subject: private\n");
  WriteBytes(run + "/mail-view/x/attachment.pdf", "private");
  WriteBytes(run + "/dispatcher.port", "8080");
  WriteBytes(lumora::InstallationRuntimePath("dispatcher.port"), "8080");
  WriteBytes(run + "/TivQuill.pids", "123\n");
  WriteBytes(root_ + "/mine.txt", "the person's own");
  WriteBytes(root_ + "/notes/more.txt", "the person's own");
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
  SetRegText(HKEY_LOCAL_MACHINE, kBrindoKey, "IndexDirectory", index_);
  SetRegText(HKEY_CURRENT_USER, "Software\\Mail Profiles\\Default\\Stores\\Mail", "Path",
             root_ + "/Maildir");
  // A key that the product's reads made, without a value.
  HKEY made = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator", &made),
            ERROR_SUCCESS);
  RegCloseKey(made);
  Run({"remove"});
  fs::remove(root_ + "/calls.log");
  const std::map<std::string, std::string> left = {{"mine.txt", "f 644 the person's own"},
                                                   {"notes", "d"},
                                                   {"notes/more.txt", "f 644 the person's own"}};
  std::map<std::string, std::string> found = Snapshot(root_);
  for (auto it = found.begin(); it != found.end();) {
    // Empty folders are no files; the runtime folder's endpoints and locks
    // serve the processes still running, this one among them.
    const bool endpoint = it->first.compare(0, 4, "run/") == 0 &&
                          it->first.find("mail-view") == std::string::npos &&
                          it->first.compare(0, 19, "run/dispatcher.port") != 0 &&
                          it->first != "run/TivQuill.pids";
    it = (it->second == "d" && it->first != "notes") || endpoint ? found.erase(it) : std::next(it);
  }
  EXPECT_EQ(found, left);
  EXPECT_FALSE(fs::exists(base_));
}

// A file of the person's in the data folder keeps it, and the one line of
// the removal names it.
TEST_F(UninstallTest, AKeptDataFolderIsNamedInTheReport) {
  WriteKit(app_, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}});
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
  WriteBytes(base_ + "/sys/" + data_files::kCrawlInHand, "LLCH");
  WriteBytes(base_ + "/sys/mine.md", "the person's own");
  CUinstallApp app({"remove"});
  app.unsetlib_path = lumora::testing::BinDir() + "/libUnsetlib.so";
  lumora::SetMessageBoxAnswerer([](const lumora::MessageBoxRecord&) { return IDYES; });
  app.InitInstance();
  EXPECT_EQ(Snapshot(base_), (std::map<std::string, std::string>{
                                 {"sys", "d"}, {"sys/mine.md", "f 644 the person's own"}}));
  EXPECT_EQ(app.report(),
            "Lumora Trovix removed its programs, settings, index and data files; kept what holds "
            "your files: " +
                base_ + ".");
}

// Outside the root too nothing of the product stays: its log-on entry and
// file type, the folders it made for them and in the person's Maildir (the
// Maildir itself and its mail stay), its keys and values in the store,
// which then goes with its runtime folder.
TEST_F(UninstallTest, NothingTheProductMadeIsLeftInTheHomeOrTheStore) {
  WriteKit(app_, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}});
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
  ASSERT_TRUE(lumora::WriteProductDesktopEntries(app_));
  RegisterRequestFileType(app_ + "/TIV_RUN");
  SetRegText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
             "LMTrovix Startup", app_ + "/TIV_STARTUP -reboot");
  WriteBytes(home_ + "/Maildir/cur/1.host:2,S", "Subject: mine\n");
  for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
    ASSERT_TRUE(lumora::MakeNotedDirs(home_ + "/Maildir/.Outbox" + sub));
  }
  ASSERT_EQ(lumora::RuntimeDir(), root_ + "/run");
  const std::string store = lumora::SettingsPath();

  Run({"remove"});
  const std::map<std::string, std::string> left = {
      {"Maildir", "d"}, {"Maildir/cur", "d"}, {"Maildir/cur/1.host:2,S", "f 644 Subject: mine\n"}};
  EXPECT_EQ(Snapshot(home_), left);
  EXPECT_FALSE(fs::exists(store));
  EXPECT_FALSE(fs::exists(root_ + "/run"));
  EXPECT_FALSE(fs::exists(app_));
}

// On a desktop login ($XDG_RUNTIME_DIR set) the runtime folder there goes
// too, and so do the folders above the root that were made with it (the
// empty ~/.local/share of a home that had none); one that stood before
// stays.
TEST_F(UninstallTest, OnADesktopLoginNothingOfTheProductIsLeftAnywhere) {
  const std::string own_root = lumora::GivenRoot();
  const std::string xdg = root_ + "/xdg";
  static const struct {
    const char* what;
    std::vector<std::string> stood;  // in the home, before setup
    std::map<std::string, std::string> left;
  } kCases[] = {
      {"nothing stood above the root", {}, {}},
      {"~/.local/share stood", {".local/share"}, {{".local", "d"}, {".local/share", "d"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(home_);
    fs::remove_all(xdg);
    fs::create_directories(home_);
    for (const std::string& folder : c.stood) fs::create_directories(home_ + "/" + folder);
    fs::create_directory(xdg);
    fs::permissions(xdg, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", xdg.c_str(), 1);
    const std::string root = home_ + "/.local/share/lumora";
    lumora::UseRoot(root);
    ASSERT_EQ(lumora::RootDir(), root);
    const std::string app = root + "/app", base = root + "/data";
    WriteKit(app, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}});
    WriteBytes(base + "/logs/TIV_BRINDO.LOG", "log");
    WriteBytes(base + "/logs/TIV_BRINDO.OLD.LOG", "the log before");
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app);
    SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base);
    ASSERT_TRUE(lumora::WriteProductDesktopEntries(app));
    const std::string run = lumora::RuntimeDir();
    ASSERT_EQ(run, xdg + "/lumora");
    WriteBytes(run + "/mail-view/show-1/message.eml", "Subject: private\n");
    WriteBytes(run + "/dispatcher.port", "8080");
    WriteBytes(run + "/window-ids", "ids");
    WriteBytes(lumora::InstallationRuntimePath("view-port"), "7655");
    Run({"remove"});
    EXPECT_EQ(Snapshot(home_), c.left);
    EXPECT_TRUE(fs::exists(xdg));
    EXPECT_EQ(Snapshot(xdg), (std::map<std::string, std::string>{}));
    unsetenv("XDG_RUNTIME_DIR");
    lumora::UseRoot(own_root);
  }
}

// The product's Sent folder holding the person's sent reply stays a whole
// mail folder, and the one line of the removal says so; its Outbox, empty,
// goes.
TEST_F(UninstallTest, ASentReplyKeepsItsMailFolderWholeAndTheReportSaysSo) {
  WriteKit(app_, "2.1.0", {{"TIV_BRINDO", "indexer", 0755}});
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app_);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", base_);
  WriteBytes(home_ + "/Maildir/cur/1.host:2,S", "Subject: mine\n");
  for (const char* folder : {"/.Sent", "/.Outbox"}) {
    for (const char* sub : {"", "/cur", "/new", "/tmp"}) {
      ASSERT_TRUE(lumora::MakeNotedDirs(home_ + "/Maildir" + folder + sub));
    }
  }
  WriteBytes(home_ + "/Maildir/.Sent/cur/2.host:2,S", "Subject: Re: mine\n");

  CUinstallApp app({"remove"});
  app.unsetlib_path = lumora::testing::BinDir() + "/libUnsetlib.so";
  lumora::SetMessageBoxAnswerer([](const lumora::MessageBoxRecord&) { return IDYES; });
  app.InitInstance();
  const std::map<std::string, std::string> left = {
      {"Maildir", "d"},           {"Maildir/.Sent", "d"},
      {"Maildir/.Sent/cur", "d"}, {"Maildir/.Sent/cur/2.host:2,S", "f 644 Subject: Re: mine\n"},
      {"Maildir/.Sent/new", "d"}, {"Maildir/.Sent/tmp", "d"},
      {"Maildir/cur", "d"},       {"Maildir/cur/1.host:2,S", "f 644 Subject: mine\n"}};
  EXPECT_EQ(Snapshot(home_), left);
  EXPECT_FALSE(fs::exists(app_));
  EXPECT_EQ(app.report(),
            "Lumora Trovix removed its programs, settings, index and data files; kept what holds "
            "your files: " +
                home_ + "/Maildir/.Sent.");

  // With nothing of the person's in them, the line names nothing kept.
  CUinstallApp again({"remove"});
  again.unsetlib_path = app.unsetlib_path;
  again.InitInstance();
  EXPECT_EQ(again.report(), "Lumora Trovix removed its programs, settings, index and data files.");
  CUinstallApp refused({"remove"});
  lumora::SetMessageBoxAnswerer([](const lumora::MessageBoxRecord&) { return IDNO; });
  refused.InitInstance();
  EXPECT_EQ(refused.report(), "");
}

TEST(UninstallPlaces, PathInside) {
  const struct {
    const char* path;
    bool inside;
  } cases[] = {{"/r/app/x", true},     {"/r/app", false},     {"/r/appx/y", false},
               {"/r/app/../x", false}, {"/r/app/./x", false}, {"/other", false}};
  for (const auto& c : cases) EXPECT_EQ(PathInside(c.path, "/r/app"), c.inside) << c.path;
}

}  // namespace
