#include "dispatcher/CConfigInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "common/reg_helpers.h"
#include "dispatcher/AInternetSession.h"
#include "dispatcher/CDispatcherApp.h"
#include "dispatcher/tests/dispatcher_fixture.h"
#include "platform/controls/message_box.h"
#include "platform/settings/registry.h"

namespace {

using namespace dispatcher_test;

// With no Dispatcher key at all every setting takes its default; a binary
// value shorter than its record counts as missing.
// A stored tree that cannot be read is told once, at load, and the
// library goes on with the tree it has.
TEST(CConfigInfo, TreeThatCannotBeLoadedIsToldAtLoad) {
  const unsigned char garbage[] = {0xFF, 0x01, 0x02};
  SetRegValue(kDispatcherKey, AFolderTree::kValueName, garbage, sizeof garbage);
  std::vector<lumora::MessageBoxRecord> boxes;
  lumora::SetMessageBoxSink([&](const lumora::MessageBoxRecord& r) { boxes.push_back(r); });
  {
    CConfigInfo config(Server().Log(), Server().Session());
    EXPECT_FALSE(config.LoadTree(AFolderTree::kValueName));  // later loads only log
  }
  lumora::SetMessageBoxSink(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Lumora Trovix");
  EXPECT_EQ(boxes[0].text,
            "There was an error during loading, and searches will not be possible.\nPlease exit "
            "Lumora Trovix and run ScopeTree.exe in your installation directory.\nIf this fails "
            "to fix the problem, please contact Lumora support.");
}

TEST(CConfigInfo, MissingValuesTakeTheDefaults) {
  InstallSettings(MakeTemplate({}));
  SetRegValue(kDispatcherKey, "ResultFormat", reinterpret_cast<const unsigned char*>("cc"), 2);
  const unsigned char short_targets[11] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  SetRegValue(kDispatcherKey, "TargetWindow", short_targets, 11);
  Server().Config().Load();
  CConfigInfo& c = Server().Config();
  EXPECT_EQ(c.Port(), 7654);
  EXPECT_STREQ(c.ResultFormat(0), "d");
  EXPECT_STREQ(c.ResultFormat(1), "d");
  EXPECT_STREQ(c.ResultFormat(2), "c");
  EXPECT_STREQ(c.TargetAttribute(0), "TARGET=\"_top\"");
  EXPECT_STREQ(c.TargetAttribute(1), "TARGET=\"_tivTarget\"");
  EXPECT_STREQ(c.TargetAttribute(2), "TARGET=\"_top\"");
  EXPECT_TRUE(c.HitHighlight());
  EXPECT_STREQ(c.BackgroundColour(), "#ffff00");
  EXPECT_STREQ(c.ForegroundColour(), "#000000");
  EXPECT_EQ(c.NumResults(), 10u);
  EXPECT_EQ(c.MaxResults(), 200u);
  EXPECT_TRUE(c.ExpandQueries());
  EXPECT_EQ(c.RequestHeadTimeout(), 5000u);
}

TEST(CConfigInfo, TargetWindowRecordSetsEachKind) {
  InstallSettings(MakeTemplate({}));
  const unsigned char targets[12] = {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
  SetRegValue(kDispatcherKey, "TargetWindow", targets, 12);
  Server().Config().Load();
  EXPECT_STREQ(Server().Config().TargetAttribute(0), "TARGET=\"_tivTarget\"");
  EXPECT_STREQ(Server().Config().TargetAttribute(1), "TARGET=\"_top\"");
  EXPECT_STREQ(Server().Config().TargetAttribute(2), "TARGET=\"_tivTarget\"");
}

// Only the process that holds the run mutex writes settings back.
TEST(CConfigInfo, SaveWritesOnlyForTheRunMutexHolder) {
  InstallSettings(MakeTemplate({}));
  Server().Config().SetResultFormat(0, 'C');
  const char* names[] = {"UseProxy", "ManualProxy", "NumResults", "ResultFormat", "Port"};
  EXPECT_EQ(Server().Config().Save(true, false), 0);
  for (const char* name : names) {
    SCOPED_TRACE(name);
    uint32_t v = 0;
    unsigned char bytes[16];
    uint32_t size = 0;
    EXPECT_FALSE(GetRegValue(kDispatcherKey, name, &v) ||
                 GetRegValue(kDispatcherKey, name, bytes, sizeof bytes, &size));
  }
  EXPECT_EQ(Server().Config().Save(true, true), 1);
  unsigned char formats[3];
  uint32_t size = 0;
  ASSERT_TRUE(GetRegValue(kDispatcherKey, "ResultFormat", formats, sizeof formats, &size));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(formats), size), "cdc");
  uint32_t per = 0;
  EXPECT_TRUE(GetRegValue(kDispatcherKey, "NumResults", &per));
  EXPECT_EQ(per, 10u);
}

// Chromium and its kin say "Mozilla" too, but they are no Navigator: their
// requests read no Navigator settings (none being there is no error to
// log) and change no proxy; Firefox's still choose the Navigator kind.
TEST(CConfigInfo, BrowsersOfNeitherKindLeaveTheBrowserAsItIs) {
  InstallSettings(MakeTemplate({}), {{"Log", 1}});
  Server().Config().Load();
  static const struct {
    const char* agent;
    int browser;
  } kAgents[] = {
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36",
       3},
      {"Mozilla/5.0 (X11; Linux x86_64; rv:120.0) Gecko/20100101 Firefox/120.0", 1},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "HeadlessChrome/120.0.0.0 Safari/537.36",
       1},
  };
  for (const auto& a : kAgents) {
    SCOPED_TRACE(a.agent);
    const bool webkit = std::string(a.agent).find("AppleWebKit") != std::string::npos;
    const std::string before = ReadFile(DataDir() + "/logs/Dispatcher.log");
    Server().Config().SetUserAgent(a.agent);
    EXPECT_EQ(Server().Config().CurrentBrowser(), a.browser);
    if (webkit) {
      EXPECT_EQ(ReadFile(DataDir() + "/logs/Dispatcher.log"), before);
    }
  }
}

void Set(HKEY hive, const char* key, const char* value, DWORD type, const std::string& bytes) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(hive, key, &k));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueEx(k, value, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())));
  RegCloseKey(k);
}

// Each browser's own proxy comes into force with its first request: a
// Navigator profile's prefs, Internet Explorer's settings; a second request
// from the same browser changes nothing; with the user's own proxy the
// browsers no longer count.
TEST(CConfigInfo, UserAgentsOfEachKindSwitchTheProxy) {
  unsetenv("http_proxy");
  unsetenv("HTTP_PROXY");
  InstallSettings(MakeTemplate({}));
  ASSERT_TRUE(DispatcherApp().TakeRunMutex());
  const std::string profile = lumora::testing::TestRoot() + "/profile";
  std::filesystem::create_directories(profile);
  std::ofstream(profile + "/prefs.js")
      << "user_pref(\"network.proxy.type\", 1);\n"
         "user_pref(\"network.proxy.http\", \"navproxy.example\");\n"
         "user_pref(\"network.proxy.http_port\", 8081);\n";
  const char* nav = "Software\\Netscape\\Netscape Navigator";
  Set(HKEY_CURRENT_USER, (std::string(nav) + "\\Main").c_str(), "Install Directory", REG_SZ,
      std::string("/opt/nav") + '\0');
  Set(HKEY_LOCAL_MACHINE, nav, "CurrentVersion", REG_SZ, std::string("4.7 (en)") + '\0');
  Set(HKEY_LOCAL_MACHINE, (std::string(nav) + "\\Users\\me").c_str(), "DirRoot", REG_SZ,
      profile + '\0');
  Set(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE",
      "Path", REG_SZ, std::string("/opt/ie") + '\0');
  const char* ie = "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
  Set(HKEY_CURRENT_USER, ie, "ProxyEnable", REG_BINARY, std::string("\x01\0\0\0", 4));
  Set(HKEY_CURRENT_USER, ie, "ProxyServer", REG_SZ, std::string("ieproxy.example:3128") + '\0');
  Server().Config().Load();

  CConfigInfo& c = Server().Config();
  c.SetUserAgent("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)");
  EXPECT_EQ(c.CurrentBrowser(), 2);
  EXPECT_EQ(Server().Session().ProxyName().str(), "ieproxy.example:3128");
  EXPECT_EQ(c.ProxyURLFor(2).str(), "ieproxy.example:3128");
  c.SetUserAgent("Mozilla/4.7 [en] (X11; U; Linux)");
  EXPECT_EQ(c.CurrentBrowser(), 1);
  EXPECT_EQ(Server().Session().ProxyName().str(), "navproxy.example:8081");
  uint32_t use = 0;
  CString saved;
  EXPECT_TRUE(GetRegValue(kDispatcherKey, "UseProxy", &use) && use == 1);
  EXPECT_TRUE(GetRegValue(kDispatcherKey, "ProxyURL", saved) &&
              saved.str() == "navproxy.example:8081");
  // The kind asked for becomes current first.
  EXPECT_EQ(c.UseProxyFor(2), 1);
  EXPECT_EQ(c.CurrentBrowser(), 2);
  EXPECT_EQ(Server().Session().ProxyName().str(), "ieproxy.example:3128");
  c.SetUserAgent("Mozilla/4.0 (compatible; MSIE 4.01; Windows 95)");
  EXPECT_EQ(c.CurrentBrowser(), 2);

  EXPECT_EQ(c.UpdateProxySettings(true, false, "", ""), 1);
  c.SetUserAgent("Mozilla/4.7 [en] (X11; U; Linux)");
  EXPECT_EQ(c.CurrentBrowser(), 3);
  EXPECT_EQ(Server().Session().AccessType(), AInternetSession::kAccessDirect);
  DispatcherApp().StopServer();
  Server().Session().SetProxy("", "");
}

}  // namespace
