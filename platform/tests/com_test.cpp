// The component stand-ins: BSTRs, identifiers, AfxParseURL, the URL cache
// and automation objects by program id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/com/automation.h"
#include "platform/com/com.h"
#include "platform/com/url_cache.h"
#include "platform/kernel/last_error.h"
#include "platform/mfc/AfxParseURL.h"

namespace {

TEST(ComTest, BstrKeepsLengthAndEmbeddedBytes) {
  BSTR s = SysAllocStringLen("a\0b", 3);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(3u, SysStringLen(s));
  EXPECT_EQ(std::string("a\0b", 3), std::string(s, 3));
  EXPECT_EQ('\0', s[3]);
  SysFreeString(s);
  EXPECT_EQ(0u, SysStringLen(nullptr));
  BSTR empty = SysAllocString(nullptr);
  EXPECT_STREQ("", empty);
  SysFreeString(empty);
}

TEST(ComTest, GuidParsesStandardLayoutAndComparesAllBytes) {
  constexpr GUID g = GuidFromText("c75bef81-8456-11d1-8f0f-006008031bce");
  EXPECT_EQ(0xc75bef81u, g.Data1);
  EXPECT_EQ(0x8456, g.Data2);
  EXPECT_EQ(0x11d1, g.Data3);
  EXPECT_EQ(0x8f, g.Data4[0]);
  EXPECT_EQ(0xce, g.Data4[7]);
  GUID other = g;
  other.Data4[7] ^= 1;
  EXPECT_FALSE(g == other);
  EXPECT_TRUE(g == GuidFromText("C75BEF81-8456-11D1-8F0F-006008031BCE"));
}

TEST(AfxParseURLTest, SplitsServiceServerObjectAndPort) {
  static const struct {
    const char* url;
    BOOL ok;
    DWORD type;
    const char* server;
    const char* object;
    INTERNET_PORT port;
  } kCases[] = {
      {"http://www.a.com/x/y.htm?q=1#f", TRUE, 3, "www.a.com", "/x/y.htm?q=1#f", 80},
      {"HTTPS://user:pw@a.com:8443", TRUE, 3, "a.com", "/", 8443},
      {"http://127.0.0.1:7654?req=rd", TRUE, 3, "127.0.0.1", "/?req=rd", 7654},
      {"ftp://f.org/pub", TRUE, 1, "f.org", "/pub", 21},
      {"gopher://g.org/", TRUE, 2, "g.org", "/", 70},
      {"file:///home/a%20b/p.htm", TRUE, 0x1001, "", "/home/a%20b/p.htm", 0},
      {"news://n.org/group", TRUE, 0x1005, "n.org", "/group", 0},
      {"mailto:x@y", FALSE, 0, "", "", 0},
      {"http:no-slashes", FALSE, 3, "", "", 0},
      {"http://a.com:99999/", FALSE, 3, "", "", 0},
      {"no scheme", FALSE, 0, "", "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    DWORD type = 99;
    CString server = "x", object = "x";
    INTERNET_PORT port = 1;
    EXPECT_EQ(c.ok, AfxParseURL(c.url, type, server, object, port));
    EXPECT_EQ(c.type, type);
    EXPECT_STREQ(c.server, server);
    EXPECT_STREQ(c.object, object);
    EXPECT_EQ(c.port, port);
  }
}

TEST(UrlCacheTest, RecordFitsOrAsksForMoreAndLocksCount) {
  const std::string path = lumora::AddUrlCacheEntry("http://a/p", "HTTP/1.0 200\r\n", "body");
  ASSERT_FALSE(path.empty());
  alignas(INTERNET_CACHE_ENTRY_INFO) char buffer[4096];
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(buffer);
  DWORD size = sizeof(INTERNET_CACHE_ENTRY_INFO);
  EXPECT_FALSE(RetrieveUrlCacheEntryFile("http://a/p", info, &size, 0));
  EXPECT_EQ(DWORD(ERROR_INSUFFICIENT_BUFFER), GetLastError());
  EXPECT_GT(size, sizeof(INTERNET_CACHE_ENTRY_INFO));
  EXPECT_EQ(0, lumora::UrlCacheLockCount("http://a/p"));

  size = sizeof(buffer);
  ASSERT_TRUE(RetrieveUrlCacheEntryFile("http://a/p", info, &size, 0));
  EXPECT_EQ(path, info->lpszLocalFileName);
  EXPECT_EQ(std::string("HTTP/1.0 200\r\n"),
            std::string(info->lpHeaderInfo, info->dwHeaderInfoSize));
  EXPECT_EQ(4u, info->dwSizeLow);
  EXPECT_EQ(1, lumora::UrlCacheLockCount("http://a/p"));

  size = sizeof(buffer);
  HANDLE stream = RetrieveUrlCacheEntryStream("http://a/p", info, &size, TRUE, 0);
  ASSERT_NE(nullptr, stream);
  EXPECT_EQ(2, lumora::UrlCacheLockCount("http://a/p"));
  char bytes[8];
  DWORD n = sizeof(bytes);
  ASSERT_TRUE(ReadUrlCacheEntryStream(stream, 1, bytes, &n, 0));
  EXPECT_EQ("ody", std::string(bytes, n));
  EXPECT_TRUE(UnlockUrlCacheEntryStream(stream, 0));
  EXPECT_TRUE(UnlockUrlCacheEntryFile("http://a/p", 0));
  EXPECT_EQ(0, lumora::UrlCacheTotalLocks());
  EXPECT_FALSE(UnlockUrlCacheEntryFile("http://a/p", 0));
}

TEST(UrlCacheTest, EntriesOutsideTheFolderAreMissing) {
  const std::string folder = lumora::UrlCacheFolder();
  std::ofstream(folder + "/../outside.htm") << "secret";
  std::ofstream(folder + "/inside.htm") << "ok";
  std::filesystem::create_directory(folder + "/sub");
  std::filesystem::create_symlink(folder + "/../outside.htm", folder + "/link.htm");
  static const char* kNames[] = {"../outside.htm", "sub",     "link.htm", ".", "..", "",
                                 "sub/x",          "gone.htm"};
  alignas(INTERNET_CACHE_ENTRY_INFO) char buffer[4096];
  auto* info = reinterpret_cast<INTERNET_CACHE_ENTRY_INFO*>(buffer);
  for (const char* name : kNames) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(lumora::AddUrlCacheRecord("http://h/", name, ""));
    DWORD size = sizeof(buffer);
    EXPECT_FALSE(GetUrlCacheEntryInfo("http://h/", info, &size));
    EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
    EXPECT_EQ(nullptr, RetrieveUrlCacheEntryStream("http://h/", info, &size, TRUE, 0));
  }
  ASSERT_TRUE(lumora::AddUrlCacheRecord("http://h/", "inside.htm", ""));
  DWORD size = sizeof(buffer);
  EXPECT_TRUE(GetUrlCacheEntryInfo("http://h/", info, &size));
}

TEST(AutomationTest, EmptyTableCreatesNothing) {
  lumora::ClearAutomationClasses();
  CLSID clsid{};
  EXPECT_EQ(CO_E_CLASSSTRING, CLSIDFromProgID("Netscape.Network.1", &clsid));
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(clsid, nullptr, 7, IID_IDispatch, &object));
  EXPECT_EQ(nullptr, object);
}

}  // namespace
