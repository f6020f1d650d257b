#include "applib/CBrowser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "applib/ADefaultBrowser.h"
#include "applib/CIEBrowser.h"
#include "applib/CNetscapeBrowser.h"
#include "common/reg_helpers.h"
#include "platform/testing/test_root.h"

namespace fs = std::filesystem;

namespace {

constexpr char kInternetSettings[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

void SetUser(const char* key, const char* value, DWORD type, const std::string& bytes) {
  HKEY k;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, key, &k));
  ASSERT_EQ(ERROR_SUCCESS,
            RegSetValueEx(k, value, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(bytes.size())));
  RegCloseKey(k);
}

void Write(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// HOME, the cache folder and PATH inside the test's root; no proxy set.
class CBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = lumora::testing::TestRoot();
    setenv("HOME", (root_ + "/home").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ + "/home/.cache").c_str(), 1);
    setenv("PATH", (root_ + "/bin").c_str(), 1);
    for (const char* v : {"http_proxy", "HTTP_PROXY", "no_proxy", "NO_PROXY", "BROWSER"})
      unsetenv(v);
  }
  void InstallIE() {
    SetRegValue("Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\IEXPLORE.EXE", "Path",
                CString("/opt/ie"));
  }
  std::string root_;
};

TEST_F(CBrowserTest, IEProxyServerListGivesTheHttpEntry) {
  InstallIE();
  static const struct {
    std::string enable;
    DWORD enable_type;
    const char* server;
    int use;
    const char* proxy;
  } kCases[] = {
      {"\x01", REG_BINARY, "HTTP=Proxy:80;ftp=f:21", 1, "proxy:80"},
      {"\x01", REG_BINARY, "ftp=f:21", 0, ""},
      {"\x01", REG_BINARY, "one:8080", 1, "one:8080"},
      {std::string("\x01\x00\x00\x00", 4), REG_DWORD, "one:8080", 0, ""},
      {std::string("\x00", 1), REG_BINARY, "one:8080", 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.server);
    SetUser(kInternetSettings, "ProxyEnable", c.enable_type, c.enable);
    SetUser(kInternetSettings, "ProxyServer", REG_SZ, std::string(c.server) + '\0');
    CIEBrowser ie;
    ASSERT_EQ(1, ie.Initialize());
    EXPECT_EQ(c.use, ie.GetUseProxy());
    EXPECT_EQ(c.proxy, ie.GetProxyURL().str());
  }
}

TEST_F(CBrowserTest, IECacheFoldersAppearOnceAndIncludeChromiums) {
  InstallIE();
  SetRegValue("Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Cache\\Paths",
              "Directory", CString("/c/cache/"));
  SetRegValue("Software\\Microsoft\\Internet Explorer\\Main", "Cache_Directory",
              CString("/c/cache"));
  fs::create_directories(root_ + "/home/.cache/chromium/Default/Cache");
  CIEBrowser ie;
  ASSERT_EQ(1, ie.Initialize());
  EXPECT_EQ("/c/cache;" + root_ + "/home/.cache/chromium/Default/Cache",
            std::string(ie.GetCachePath()));
  EXPECT_EQ(3.0f, ie.GetVersion());

  // Version 4 reads the logged-on user's cache first.
  SetRegValue("Software\\Microsoft\\Internet Explorer", "Version", CString("4.72"));
  SetUser((std::string(kInternetSettings) + "\\Cache\\Content").c_str(), "CachePath", REG_SZ,
          std::string("/u/cache", 9));
  CIEBrowser four;
  ASSERT_EQ(1, four.Initialize());
  EXPECT_EQ(4.0f, four.GetVersion());
  EXPECT_EQ("/u/cache;/c/cache;" + root_ + "/home/.cache/chromium/Default/Cache",
            std::string(four.GetCachePath()));
}

TEST_F(CBrowserTest, IEWithoutSettingsUsesChromiumAndTheEnvironmentProxy) {
  CIEBrowser missing;
  EXPECT_EQ(0, missing.Initialize());
  EXPECT_STREQ("Failed to get IE Install Path; ", missing.GetLastError());

  Write(root_ + "/bin/chromium", "");
  setenv("http_proxy", "http://user:secret@cache.example:3128/", 1);
  setenv("no_proxy", "localhost, 10.1.2.3 ,.intra", 1);
  CIEBrowser ie;
  ASSERT_EQ(1, ie.Initialize());
  EXPECT_EQ(root_ + "/bin", std::string(ie.GetInstallPath()));
  EXPECT_EQ("cache.example:3128", ie.GetProxyURL().str());
  EXPECT_STREQ("<local>;10.1.2.3;*.intra;", ie.GetNoProxyList());
  EXPECT_STREQ("Failed to get IE Cache Path\\s; ", ie.GetLastError());
}

TEST_F(CBrowserTest, NavigatorVersionFromCurrentVersionOrSubkeys) {
  SetRegValue("Software\\Netscape\\Netscape Navigator\\Main", "Install Directory",
              CString("/opt/ns"));  // HKLM: not where the folder is looked up first
  {
    HKEY k;
    RegCreateKey(HKEY_CURRENT_USER, "Software\\Netscape\\Netscape Navigator\\Main", &k);
    RegSetValueEx(k, "Install Directory", 0, REG_SZ, reinterpret_cast<const BYTE*>("/opt/ns"), 8);
    RegCloseKey(k);
  }
  CNetscapeBrowser none;
  EXPECT_EQ(0, none.Initialize());
  EXPECT_STREQ("Failed to get Netscape Version;", none.GetLastError());

  SetRegValue("Software\\Netscape\\Netscape Navigator\\3.0 (en)", "x", CString("1"));
  SetRegValue("Software\\Netscape\\Netscape Navigator\\4.5 (en)", "x", CString("1"));
  CNetscapeBrowser by_subkey;
  EXPECT_EQ(1, by_subkey.Initialize());
  EXPECT_FLOAT_EQ(4.5f, by_subkey.GetVersion());

  SetRegValue("Software\\Netscape\\Netscape Navigator", "CurrentVersion", CString("4.04 (en)"));
  CNetscapeBrowser current;
  EXPECT_EQ(1, current.Initialize());
  EXPECT_FLOAT_EQ(4.04f, current.GetVersion());
}

// Without CurrentVersion, subkeys above the installed program's major
// version do not count.
TEST_F(CBrowserTest, NavigatorSubkeysAboveTheProgramsMajorVersionAreSkipped) {
  const std::string folder = root_ + "/ns";
  SetUser("Software\\Netscape\\Netscape Navigator\\Main", "Install Directory", REG_SZ,
          folder + std::string(1, '\0'));
  for (const char* version : {"3.0 (en)", "4.5 (en)", "5.0 (en)"}) {
    SetRegValue((std::string("Software\\Netscape\\Netscape Navigator\\") + version).c_str(), "x",
                CString("1"));
  }
  const struct {
    const char* ini;  // nullptr: no application.ini
    float version;
  } cases[] = {{nullptr, 5.0f}, {"[App]\nVersion=4.61\n", 4.5f}, {"[App]\nVersion=3\n", 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini ? c.ini : "none");
    fs::remove(folder + "/application.ini");
    if (c.ini != nullptr) Write(folder + "/application.ini", c.ini);
    CNetscapeBrowser ns;
    EXPECT_EQ(1, ns.Initialize());
    EXPECT_FLOAT_EQ(c.version, ns.GetVersion());
  }
}

TEST_F(CBrowserTest, PrefsGiveProxyWhicheverLineComesFirst) {
  static const struct {
    const char* what;
    const char* prefs;
    const char* proxy;
  } kCases[] = {
      {"port first",
       "user_pref(\"network.proxy.http_port\", 3128);\nuser_pref(\"network.proxy.http\", "
       "\"host\");\n",
       "host:3128"},
      {"host first",
       "user_pref(\"network.proxy.http\", \"host\");\nuser_pref(\"network.proxy.http_port\", "
       "3128);\n",
       "host:3128"},
      {"port 0",
       "user_pref(\"network.proxy.http\", \"host\");\nuser_pref(\"network.proxy.http_port\", "
       "0);\n",
       "host:8080"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Write(root_ + "/p/prefs.js", std::string(c.prefs) + "user_pref(\"network.proxy.type\", 1);\n");
    CNetscapeBrowser ns;
    ASSERT_EQ(1, ns.ProcessPrefsFile((root_ + "/p").c_str(), true, "/fallback"));
    EXPECT_EQ(1, ns.GetUseProxy());
    EXPECT_EQ(c.proxy, ns.GetProxyURL().str());
    EXPECT_STREQ("/fallback", ns.GetCurrentUserCachePath());
  }
  // Another user's profile gives its cache only.
  CNetscapeBrowser other;
  ASSERT_EQ(1, other.ProcessPrefsFile((root_ + "/p").c_str(), false, "/theirs"));
  EXPECT_EQ(0, other.GetUseProxy());
  EXPECT_STREQ("", other.GetCurrentUserCachePath());
  EXPECT_STREQ("/theirs", other.GetCachePath());
}

TEST_F(CBrowserTest, PrefsCacheStartupAndNoProxy) {
  Write(root_ + "/p/prefs.js",
        "user_pref(\"browser.cache.directory\", \"C:\\\\Program Files\\\\cache\");\n"
        "user_pref(\"offline.startup_mode\", 2);\n"
        "user_pref(\"network.proxy.no_proxies_on\", \"localhost, 10.0.0.1, .intra\");\n");
  CNetscapeBrowser ns;
  ASSERT_EQ(1, ns.ProcessPrefsFile((root_ + "/p/").c_str(), true, "/fallback"));
  EXPECT_STREQ("C:\\Program Files\\cache", ns.GetCurrentUserCachePath());
  EXPECT_STREQ("C:\\Program Files\\cache", ns.GetCachePath());
  EXPECT_EQ(CNetscapeBrowser::Ask, ns.StartupMode());
  EXPECT_STREQ("<local>;10.0.0.1;*.intra;", ns.GetNoProxyList());
  EXPECT_EQ(0, ns.ProcessPrefsFile((root_ + "/nowhere").c_str(), true, ""));
  EXPECT_NE(std::string::npos, std::string(ns.GetLastError()).find("prefs.js"));
}

TEST_F(CBrowserTest, FirefoxStandsInForNavigatorFour) {
  Write(root_ + "/bin/firefox", "");
  Write(root_ + "/home/.mozilla/firefox/abc.default/prefs.js",
        "user_pref(\"network.proxy.type\", 1);\nuser_pref(\"network.proxy.http\", \"fx\");\n"
        "user_pref(\"network.proxy.http_port\", 8118);\n");
  CNetscapeBrowser ns;
  ASSERT_EQ(1, ns.Initialize());
  EXPECT_FLOAT_EQ(4.0f, ns.GetVersion());
  EXPECT_EQ(root_ + "/bin", std::string(ns.GetInstallPath()));
  EXPECT_EQ("fx:8118", ns.GetProxyURL().str());
  EXPECT_EQ(root_ + "/home/.cache/mozilla/firefox/abc.default/cache2",
            std::string(ns.GetCurrentUserCachePath()));
}

TEST_F(CBrowserTest, DefaultBrowserKinds) {
  EXPECT_EQ(ADefaultBrowser::Other, ADefaultBrowser::GetDefaultBrowser());
  setenv("BROWSER", "/usr/bin/firefox", 1);
  EXPECT_EQ(ADefaultBrowser::Navigator, ADefaultBrowser::GetDefaultBrowser());
  static const struct {
    const char* app;
    ADefaultBrowser::BROWSER_TYPE kind;
  } kCases[] = {{"IExplore", ADefaultBrowser::InternetExplorer},
                {"NSShell", ADefaultBrowser::Navigator},
                {"netscape", ADefaultBrowser::Navigator},
                {"chromium", ADefaultBrowser::InternetExplorer},
                {"iexplore.exe", ADefaultBrowser::Other}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.app);
    SetRegValue("Software\\Classes\\http\\shell\\open\\ddeexec\\Application", "", CString(c.app));
    EXPECT_EQ(c.kind, ADefaultBrowser::GetDefaultBrowser());
  }
  CBrowser given(1, "p:1", "a;");
  EXPECT_EQ("p:1", given.GetProxyURL().str());
  EXPECT_EQ("", CBrowser(0, "p:1", "").GetProxyURL().str());
}

}  // namespace
