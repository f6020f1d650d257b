// The start-up pass's preparations: proxy exceptions and prefs files, the
// request-file type, the pending reboot, and the install-environment reader;
// the dialog that runs the pass.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/controls/dialog.h"
#include "platform/files/fs.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/kit/kit.h"
#include "platform/shell/desktop_entries.h"
#include "platform/testing/process_guard.h"
#include "platform/windows/message.h"
#include "platform/windows/window_messages.h"
#include "startup/startup/ANoProxyUpdate.h"
#include "startup/startup/AReboot.h"
#include "startup/startup/AStartupDlg.h"
#include "startup/startup/request_file_type.h"
#include "startup/startup/startup_texts.h"
#include "startup/startup/tests/startup_fixture.h"

namespace startup_test {
namespace {

constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
constexpr char kNavProxy[] = "Software\\Netscape\\Netscape Navigator\\Proxy Information";
constexpr char kNavUsers[] = "Software\\Netscape\\Netscape Navigator\\Users";

// Records the library calls; rules as told.
class FakeControl : public ProductControl {
 public:
  std::optional<int> IsRunning() override { return 0; }
  std::optional<int> Terminate() override {
    calls.push_back("terminate");
    return 1;
  }
  std::optional<int> StartProcs(const std::string& line) override {
    calls.push_back("start " + line);
    return 1;
  }
  std::optional<int> FixNortonHang(const std::string&, int) override { return rules_added; }
  std::optional<int> rules_added;
  std::vector<std::string> calls;
};

using ProxyTest = StartupTest;

TEST_F(ProxyTest, AddsLoopbackToListsAndPrefs) {
  struct Case {
    const char* name;
    const char* explorer;  // nullptr: no key
    const char* navigator;
    const char* prefs;  // nullptr: no file
    bool link;
    const char* want_explorer;
    const char* want_navigator;
    const char* want_prefs;
  } cases[] = {
      {"empty lists", "", "", "user_pref(\"network.proxy.no_proxies_on\", \"\");\n", false,
       "127.0.0.1", "127.0.0.1", "user_pref(\"network.proxy.no_proxies_on\", \"127.0.0.1\");\n"},
      {"lists with hosts", "a.b;c", "a.b,c",
       // CRLF lines: the file is rewritten shorter than it was.
       "// x\r\nuser_pref(\"Network.Proxy.No_Proxies_On\", \"a.b\");\r\nuser_pref(\"y\", "
       "1);\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n0\r\n1\r\n2\r\n",
       false, "127.0.0.1;a.b;c", "127.0.0.1,a.b,c",
       "// x\nuser_pref(\"Network.Proxy.No_Proxies_On\", \"a.b,127.0.0.1\");\nuser_pref(\"y\", "
       "1);\n1\n2\n3\n4\n5\n6\n7\n8\n9\n0\n1\n2\n"},
      {"already there", "x;127.0.0.1", "127.0.0.1:80",
       "user_pref(\"network.proxy.no_proxies_on\", \"127.0.0.1\");\r\n", false, "x;127.0.0.1",
       "127.0.0.1:80", "user_pref(\"network.proxy.no_proxies_on\", \"127.0.0.1\");\r\n"},
      {"no keys, no matching line", nullptr, nullptr, "user_pref(\"other\", \"\");\r\n", false,
       "<none>", "<none>", "user_pref(\"other\", \"\");\r\n"},
      {"link skipped", "", "", "user_pref(\"network.proxy.no_proxies_on\", \"\");\n", true,
       "127.0.0.1", "127.0.0.1", "user_pref(\"network.proxy.no_proxies_on\", \"\");\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegDeleteTree(HKEY_CURRENT_USER, "Software");
    RegDeleteTree(HKEY_LOCAL_MACHINE, kNavUsers);
    if (c.explorer) SetRegText(HKEY_CURRENT_USER, kExplorer, "ProxyOverride", c.explorer);
    if (c.navigator) SetRegText(HKEY_CURRENT_USER, kNavProxy, "No_Proxy", c.navigator);
    const std::string dir = root_ + "/nav" + std::to_string(n++);
    lumora::MakeDirs(dir);
    std::string prefs = dir + "/prefs.js";
    if (c.link) {
      WriteFile(dir + "/real.js", c.prefs);
      ASSERT_EQ(symlink((dir + "/real.js").c_str(), prefs.c_str()), 0);
      prefs = dir + "/real.js";
    } else {
      WriteFile(prefs, c.prefs);
    }
    SetRegText(HKEY_LOCAL_MACHINE, std::string(kNavUsers) + "\\someone", "DirRoot", dir);
    SetRegText(HKEY_LOCAL_MACHINE, std::string(kNavUsers) + "\\nobody", "DirRoot", "");

    ANoProxyUpdate();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kExplorer, "ProxyOverride"), c.want_explorer);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, kNavProxy, "No_Proxy"), c.want_navigator);
    EXPECT_EQ(ReadFile(prefs), c.want_prefs);
  }
}

using FileTypeTest = StartupTest;

// Every value of a key as "name=type:bytes-in-hex", in creation order.
std::vector<std::string> Dump(HKEY root, const std::string& key) {
  std::vector<std::string> out;
  HKEY h = nullptr;
  if (RegOpenKey(root, key.c_str(), &h) != ERROR_SUCCESS) return {"<none>"};
  for (DWORD i = 0;; ++i) {
    char name[512];
    BYTE data[1024];
    DWORD name_size = sizeof(name), type = 0, size = sizeof(data);
    if (RegEnumValue(h, i, name, &name_size, nullptr, &type, data, &size) != ERROR_SUCCESS) break;
    std::string line = std::string(name, name_size) + "=" + std::to_string(type) + ":";
    for (DWORD j = 0; j < size; ++j) {
      char hex[3];
      snprintf(hex, sizeof(hex), "%02x", data[j]);
      line += hex;
    }
    out.push_back(line);
  }
  RegCloseKey(h);
  return out;
}

std::string Hex(const std::string& text, bool nul = true) {
  std::string out;
  for (unsigned char ch : text) {
    char hex[3];
    snprintf(hex, sizeof(hex), "%02x", ch);
    out += hex;
  }
  return nul ? out + "00" : out;
}

TEST_F(FileTypeTest, WritesTheKeysBytewiseAndOnlyOnce) {
  const std::string run = app_ + "/TIV_RUN";
  RegisterRequestFileType(run);
  const std::vector<std::pair<std::string, std::vector<std::string>>> want = {
      {".trovix",
       {"=1:" + Hex("Trovix_auto_file"), "Content Type=1:" + Hex("application/x-trovix")}},
      {"Trovix_auto_file", {"=1:" + Hex("Lumora Trovix"), "EditFlags=3:00000100"}},
      {"Trovix_auto_file\\DefaultIcon", {"=1:" + Hex(run + ",0")}},
      {"Trovix_auto_file\\shell\\open", {"EditFlags=3:01000000"}},
      {"Trovix_auto_file\\shell\\open\\command", {"=1:" + Hex("\"" + run + "\" %1")}},
      {"MIME\\Database\\Content Type\\application/x-trovix", {"Extension=1:" + Hex(".trovix")}},
  };
  for (const auto& [key, values] : want) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Dump(HKEY_CLASSES_ROOT, key), values);
  }
  const std::string nav = "Software\\Netscape\\Netscape Navigator";
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, nav + "\\User Trusted External Applications"),
            std::vector<std::string>{run + "=1:" + Hex("Yes")});
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, nav + "\\Viewers"),
            std::vector<std::string>{"TYPE0=1:" + Hex("application/x-trovix")});

  // A second pass leaves the store as it was.
  const auto first = Dump(HKEY_CURRENT_USER, nav + "\\Viewers");
  RegisterRequestFileType(run);
  EXPECT_EQ(Dump(HKEY_CURRENT_USER, nav + "\\Viewers"), first);
  for (const auto& [key, values] : want) EXPECT_EQ(Dump(HKEY_CLASSES_ROOT, key), values);

  // Viewers numbered 0 and 3 holding other types: the new one is TYPE4.
  RegDeleteTree(HKEY_CURRENT_USER, (nav + "\\Viewers").c_str());
  SetRegText(HKEY_CURRENT_USER, nav + "\\Viewers", "TYPE0", "text/x-a");
  SetRegText(HKEY_CURRENT_USER, nav + "\\Viewers", "TYPE3", "text/x-b");
  RegisterRequestFileType(run);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, nav + "\\Viewers", "TYPE4"), "application/x-trovix");

  // Numbers an int cannot hold, or whose next one it cannot, are no numbers.
  for (const char* large : {"TYPE99999999999999999999", "TYPE2147483648", "TYPE2147483647"}) {
    SCOPED_TRACE(large);
    RegDeleteTree(HKEY_CURRENT_USER, (nav + "\\Viewers").c_str());
    SetRegText(HKEY_CURRENT_USER, nav + "\\Viewers", "TYPE1", "text/x-a");
    SetRegText(HKEY_CURRENT_USER, nav + "\\Viewers", large, "text/x-b");
    RegisterRequestFileType(run);
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, nav + "\\Viewers", "TYPE2"), "application/x-trovix");
  }
}

using RebootTest = StartupTest;

TEST_F(RebootTest, RebootSwitchOnlyClearsThePendingReboot) {
  SetRegNumber(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootNeeded", 1);
  FakeControl control;
  AStartupDlg({"-REBOOT"}, &control).Work();
  EXPECT_EQ(AReboot("", "").Needed(), 0u);
  EXPECT_TRUE(control.calls.empty());
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(GetString(HKEY_CLASSES_ROOT, ".trovix", ""), "<none>");
  EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue), "<none>");
}

TEST_F(RebootTest, PendingRebootAsksAndStartsNothing) {
  struct Case {
    const char* name;
    std::optional<int> rules_added;
    std::optional<INT> answer;
    std::vector<std::string> texts;
    int restarts;
  } cases[] = {
      {"pending, No", std::nullopt, IDNO, {StartupString(4)}, 0},
      {"pending, Yes", std::nullopt, IDYES, {StartupString(4), StartupString(3)}, 1},
      {"new rules, No", 1, IDNO, {StartupString(2)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    restarts_ = 0;
    RegDeleteTree(HKEY_LOCAL_MACHINE, kRunOnceKey);
    SetRegNumber(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootNeeded", c.rules_added ? 0 : 1);
    FakeControl control;
    control.rules_added = c.rules_added;
    answer_ = c.answer;
    AStartupDlg({}, &control).Work();
    EXPECT_TRUE(control.calls.empty());
    EXPECT_EQ(BoxTexts(), c.texts);
    EXPECT_EQ(restarts_, c.restarts);
    EXPECT_EQ(GetString(HKEY_LOCAL_MACHINE, kRunOnceKey, kRunOnceValue),
              app_ + "/TIV_STARTUP -reboot");
    EXPECT_EQ(AReboot("", "").Needed(), 1u);
  }
}

// The run-once entry is an autostart entry; its run clears the pending
// reboot and removes it, so only the pass before it is held back.
TEST_F(RebootTest, PendingRebootHoldsBackOnePassOnly) {
  SetRegNumber(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootNeeded", 1);
  const std::string entry = root_ + "/config/autostart/" + lumora::kRunOnceAutostartFile;
  answer_ = IDNO;
  FakeControl control;
  AStartupDlg({}, &control).Work();
  EXPECT_TRUE(control.calls.empty());
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{StartupString(4)});
  const std::vector<std::string> lines = Lines(ReadFile(entry));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Exec=" + app_ + "/TIV_STARTUP -reboot"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "[Desktop Entry]"), lines.end());

  // The log-on after the reboot runs the entry's command once.
  AStartupDlg({"-reboot"}, &control).Work();
  EXPECT_EQ(lumora::StatPath(entry), lumora::PathKind::kMissing);
  EXPECT_EQ(AReboot("", "").Needed(), 0u);
  EXPECT_TRUE(control.calls.empty());

  boxes_.clear();
  AStartupDlg({}, &control).Work();
  EXPECT_EQ(control.calls, std::vector<std::string>{"start "});
  EXPECT_TRUE(boxes_.empty());
}

// The session may run the ordinary log-on pass before the run-once one: a
// pass in a later boot than the entry's finds the reboot done.
TEST_F(RebootTest, PassAfterTheRebootStartsTheProductBeforeTheRunOnceEntry) {
  SetRegNumber(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootNeeded", 1);
  answer_ = IDNO;
  FakeControl control;
  AStartupDlg({}, &control).Work();
  EXPECT_TRUE(control.calls.empty());
  // Same boot: asked again.
  AStartupDlg({}, &control).Work();
  EXPECT_TRUE(control.calls.empty());
  EXPECT_EQ(boxes_.size(), 2u);

  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootBootId", "an earlier boot");
  AStartupDlg({}, &control).Work();
  EXPECT_EQ(control.calls, std::vector<std::string>{"start "});
  EXPECT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(AReboot("", "").Needed(), 0u);
  EXPECT_EQ(lumora::StatPath(root_ + "/config/autostart/" + lumora::kRunOnceAutostartFile),
            lumora::PathKind::kMissing);
}

// Without a place for the run-once entry nothing would ever clear the
// pending reboot: it is dropped and the product starts.
TEST_F(RebootTest, PendingRebootWithoutAnAutostartFolderStartsTheProduct) {
  SetRegNumber(HKEY_LOCAL_MACHINE, kProductRootKey, "RebootNeeded", 1);
  WriteFile(root_ + "/config", "a file, not a folder");
  FakeControl control;
  AStartupDlg({}, &control).Work();
  EXPECT_EQ(control.calls, std::vector<std::string>{"start "});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(AReboot("", "").Needed(), 0u);
}

TEST_F(RebootTest, NoRebootStartsTheProductWithTheArgumentsAsGiven) {
  FakeControl control;
  AStartupDlg({"-Install", "a b", ""}, &control).Work();
  EXPECT_EQ(control.calls, std::vector<std::string>{"start -Install \"a b\" \"\""});
  EXPECT_TRUE(boxes_.empty());
  EXPECT_EQ(AReboot("", "").Needed(), 0u);
}

using StartupDlgTest = StartupTest;

// Opening posts the work message with both check values; only that message
// runs the pass (closing the dialog), and only once. Each case sends one
// message before the posted one is handled.
TEST_F(StartupDlgTest, TheWorkMessageRunsThePassOnceWithBothCheckValues) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    bool runs_at_once;
    std::vector<std::string> calls;
  } cases[] = {
      {"the work message", {"x"}, kStartupWork, 0xD03F9, 0xD03F9, true, {"start x"}},
      {"wParam off by one", {"x"}, kStartupWork, 0xD03F8, 0xD03F9, false, {"start x"}},
      {"lParam zero", {"x"}, kStartupWork, 0xD03F9, 0, false, {"start x"}},
      {"no check values", {"x"}, kStartupWork, 0, 0, false, {"start x"}},
      {"WM_USER+1016", {"x"}, WM_USER + 1016, 0xD03F9, 0xD03F9, false, {"start x"}},
      {"WM_USER+1018", {"x"}, WM_USER + 1018, 0xD03F9, 0xD03F9, false, {"start x"}},
      {"-reboot ends the pass", {"-reboot"}, kStartupWork, 0xD03F9, 0xD03F9, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeControl control;
    AStartupDlg dialog(c.args, &control);
    bool driven = false;
    lumora::ScopedModalDriver driver([&](lumora::DialogModel& d) {
      driven = true;
      EXPECT_EQ(d.template_id(), 102u);
      EXPECT_EQ(d.title(), "Lumora Trovix Startup");
      EXPECT_EQ(d.GetDlgItemText(kStartupTextControl),
                "Performs the startup phase for Lumora Trovix.");
      EXPECT_NE(d.GetDlgItem(IDOK), 0u);
      EXPECT_NE(d.GetDlgItem(IDCANCEL), 0u);
      EXPECT_EQ(dialog.icon(), 128u);
      MSG posted;
      ASSERT_TRUE(PeekMessage(&posted, d.hwnd(), 0, 0, PM_NOREMOVE));
      EXPECT_EQ(posted.message, 2041u);
      EXPECT_EQ(posted.wParam, 0xD03F9u);
      EXPECT_EQ(static_cast<WPARAM>(posted.lParam), 0xD03F9u);
      EXPECT_TRUE(control.calls.empty());

      SendMessage(d.hwnd(), c.message, c.wparam, c.lparam);
      EXPECT_EQ(d.ended(), c.runs_at_once);
      if (c.runs_at_once) {
        EXPECT_EQ(control.calls, c.calls);
        SendMessage(d.hwnd(), kStartupWork, kStartupWorkCheck, kStartupWorkCheck);
      } else {
        EXPECT_TRUE(control.calls.empty());
      }
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(driven);
    EXPECT_EQ(control.calls, c.calls);
    EXPECT_TRUE(boxes_.empty());
    // The posted message, left when the pass ran at once, goes nowhere.
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(control.calls, c.calls);
  }
}

using InstallEnvTest = StartupTest;

TEST_F(InstallEnvTest, ReadsFoldersFlagsAndPushBlock) {
  const std::string push = std::string(kProductRootKey) + "\\Push";
  SetRegNumber(HKEY_LOCAL_MACHINE, push, "rInstallMethod", 0);
  SetRegNumber(HKEY_LOCAL_MACHINE, push, "cUploadProfile", 0);
  SetRegText(HKEY_LOCAL_MACHINE, push, "LmtTx", "push.example:80");
  SetRegText(HKEY_LOCAL_MACHINE, push, "LmtCh", std::string(16, 'c'));  // too long
  unsigned char block[kPushBlockSize];
  memset(block, 0xAA, sizeof(block));
  INSTALL_ENV env;
  env.push = block;
  ASSERT_EQ(ReadInstallEnv(&env), kInstallEnvOk);
  EXPECT_STREQ(env.program, app_.c_str());
  EXPECT_EQ(std::string(env.kit), base_ + "/cd");
  EXPECT_EQ(std::string(env.log), base_ + "/logs");
  EXPECT_EQ(std::string(env.system), base_ + "/sys");
  EXPECT_EQ(env.flags, kFlagAutoUpgrades);  // rAutoUpgrades unreadable
  std::string want(kPushBlockSize, '\0');
  want.replace(256, 15, "push.example:80");
  want.replace(280, 7, "TIV_REL");
  want.replace(296, 6, "TSTTIV");
  want.replace(304, 16, "<GUID not Found>");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block), sizeof(block)), want);
}

TEST_F(InstallEnvTest, FailsWithoutBasePathOrIndexerAndMakesNoKey) {
  INSTALL_ENV env;
  unlink((app_ + "/TIV_BRINDO").c_str());
  EXPECT_EQ(ReadInstallEnv(&env), kInstallEnvNoIndexer);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, (std::string(kProductRootKey) + "\\Push").c_str(), &key),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\Lumora\\Trovix", &key), ERROR_FILE_NOT_FOUND);

  // Through the pass: the code in the message, the product not started.
  FakeControl control;
  AStartupDlg({}, &control).Work();
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"Initialise Error    2 \nPlease Contact your Program Vendor"});
  EXPECT_TRUE(control.calls.empty());

  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kProductRootKey, &root), ERROR_SUCCESS);
  RegDeleteValue(root, "BasePath");
  RegCloseKey(root);
  EXPECT_EQ(ReadInstallEnv(&env), kInstallEnvNoBasePath);
}

}  // namespace
}  // namespace startup_test

namespace startup_test {
namespace {

// The session runs the log-on entry with its own environment, which names
// no root: the start-up program serves the root it is installed in, and
// makes no other.
TEST_F(StartupTest, LogOnEntryStartsTheRootItIsInstalledIn) {
  namespace fs = std::filesystem;
  const std::string root = root_ + "/custom";
  const std::string app = root + "/app";
  const std::string home = root_ + "/home";
  lumora::MakeDirs(app);
  lumora::MakeDirs(root + "/data");
  lumora::MakeDirs(home);
  // The program itself in the program folder, its libraries beside it (the
  // application library a stand-in that records its calls).
  const std::string bin = lumora::testing::BinDir();
  fs::copy_file(bin + "/TIV_STARTUP", app + "/TIV_STARTUP");
  for (const fs::directory_entry& entry : fs::directory_iterator(bin)) {
    const std::string name = entry.path().filename();
    if (entry.path().extension() == ".so" && name != "libTivLib.so")
      fs::create_symlink(entry.path(), app + "/" + name);
  }
  fs::copy_file(bin + "/standin/libTivLib.so", app + "/libTivLib.so");
  WriteFile(app + "/TIV_BRINDO", "indexer", 0755);

  lumora::UseRoot(root);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "AppPath", app);
  SetRegText(HKEY_LOCAL_MACHINE, kProductRootKey, "BasePath", root + "/data");
  const bool written = lumora::WriteProductDesktopEntries(app);
  lumora::UseRoot(root_);
  ASSERT_TRUE(written);

  std::string exec;
  for (const std::string& line :
       Lines(ReadFile(root_ + "/config/autostart/" + lumora::kStartupAutostartFile))) {
    if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
  }
  ASSERT_EQ(exec, app + "/TIV_STARTUP");
  std::optional<lumora::Process> logon =
      lumora::Process::Start({"/usr/bin/env", "-i", "HOME=" + home, "PATH=/usr/bin:/bin", exec});
  ASSERT_TRUE(logon);
  lumora::testing::ProcessGuard end_logon(*logon);
  ASSERT_EQ(logon->Wait(60000), WAIT_OBJECT_0);
  EXPECT_EQ(logon->ExitCode(), 0);
  EXPECT_NE(ReadFile(root + "/calls.log").find("start_procs"), std::string::npos);
  EXPECT_EQ(lumora::StatPath(home + "/.local/share/lumora"), lumora::PathKind::kMissing);
}

}  // namespace
}  // namespace startup_test
