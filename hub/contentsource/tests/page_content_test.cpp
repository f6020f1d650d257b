// Page contents over a filled URL cache (Internet Explorer kind), a
// stand-in Navigator network object with the user's cache folder, and the
// test browser's content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/reg_helpers.h"
#include "hub/contentsource/class_table.h"
#include "hub/contentsource/interfaces.h"
#include "hub/contentsource/url_rules.h"
#include "platform/com/automation.h"
#include "platform/com/url_cache.h"
#include "platform/settings/registry.h"
#include "platform/testing/test_root.h"

namespace fs = std::filesystem;

namespace {

constexpr char kHtmlHeaders[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n";

// A content of the class, filled with SetContent(url, 0, 1).
IContent* MakeContent(const CLSID& clsid, const std::string& url, HRESULT* set_result = nullptr) {
  void* factory = nullptr;
  EXPECT_EQ(S_OK, GetClassObject(clsid, 7, nullptr, IID_IClassFactory, &factory));
  void* object = nullptr;
  EXPECT_EQ(S_OK,
            static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IContent, &object));
  static_cast<IClassFactory*>(factory)->Release();
  auto* content = static_cast<IContent*>(object);
  BSTR text = SysAllocString(url.c_str());
  const HRESULT hr = content->SetContent(&text, 0, 1);
  if (set_result != nullptr) *set_result = hr;
  SysFreeString(text);
  return content;
}

// The file and kind as the content gives them.
struct Answer {
  HRESULT file_result;
  std::string file;
  HRESULT kind_result;
  LONG kind;
};

Answer Ask(IContent* content) {
  Answer a{};
  BSTR path = nullptr;
  a.file_result = content->GetContentsFile(&path);
  if (path != nullptr) a.file.assign(path, SysStringLen(path));
  SysFreeString(path);
  a.kind = -1;
  a.kind_result = content->GetContentType(&a.kind);
  return a;
}

std::string ResultLink(const std::string& encoded_target) {
  return "http://127.0.0.1:" + std::to_string(LocalServerPort()) +
         "/?req=rd&url=" + encoded_target + "&x=1";
}

TEST(IEContentTest, FileKindAndStreamFromTheCache) {
  const std::string page =
      lumora::AddUrlCacheEntry("http://a.com/p.htm", kHtmlHeaders, "0123456789");
  ASSERT_FALSE(page.empty());
  ASSERT_FALSE(lumora::AddUrlCacheEntry("http://a.com/big.htm",
                                        std::string("HTTP/1.0 200\r\n") + std::string(5000, 'h'),
                                        "x")
                   .empty());
  static const struct {
    const char* url;
    HRESULT file_result;
    bool is_page;
    HRESULT kind_result;
    LONG kind;
  } kCases[] = {
      {"http://a.com/p.htm", S_OK, true, S_OK, 1},
      {"http://a.com/p.htm#part", S_OK, true, S_OK, 1},  // fragment cut for file and kind
      {"http://a.com/missing.htm", E_FAIL, false, E_FAIL, -1},
      {"http://a.com/big.htm", E_FAIL, false, E_FAIL, -1},  // record over 4096 bytes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    IContent* content = MakeContent(CLSID_CPCContentIE, c.url);
    const Answer a = Ask(content);
    EXPECT_EQ(c.file_result, a.file_result);
    EXPECT_EQ(c.is_page ? page : std::string(), a.file);
    EXPECT_EQ(c.kind_result, a.kind_result);
    EXPECT_EQ(c.kind, a.kind);
    if (c.is_page) {
      EXPECT_EQ(1, lumora::UrlCacheLockCount("http://a.com/p.htm"));
    }
    EXPECT_EQ(0u, content->Release());
    EXPECT_EQ(0, lumora::UrlCacheTotalLocks());
  }

  // A result link of the local server is looked up under its decoded target.
  IContent* link = MakeContent(CLSID_CPCContentIE, ResultLink("http%3A%2F%2Fa.com%2Fp.htm"));
  const Answer a = Ask(link);
  EXPECT_EQ(S_OK, a.file_result);
  EXPECT_EQ(page, a.file);
  EXPECT_EQ(1, a.kind);
  link->Release();
  EXPECT_EQ(0, lumora::UrlCacheTotalLocks());
}

TEST(IEContentTest, StreamReadsSeeksAndUnlocks) {
  ASSERT_FALSE(lumora::AddUrlCacheEntry("http://a.com/p.htm", kHtmlHeaders, "0123456789").empty());
  IContent* fragment = MakeContent(CLSID_CPCContentIE, "http://a.com/p.htm#part");
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_FAIL, fragment->GetContentStream(&object));  // fragment kept for the stream
  EXPECT_EQ(nullptr, object);
  fragment->Release();

  IContent* content = MakeContent(CLSID_CPCContentIE, "http://a.com/p.htm");
  ASSERT_EQ(S_OK, content->GetContentStream(&object));
  auto* stream = static_cast<IStream*>(object);
  char bytes[4];
  ULONG read = 0;
  ASSERT_EQ(S_OK, stream->Read(bytes, 3, &read));
  EXPECT_EQ("012", std::string(bytes, read));
  ULARGE_INTEGER at{99};
  EXPECT_EQ(E_NOTIMPL, stream->Seek(LARGE_INTEGER{-2}, STREAM_SEEK_END, &at));
  EXPECT_EQ(99u, at.QuadPart);
  ASSERT_EQ(S_OK, stream->Read(bytes, 2, &read));
  EXPECT_EQ("34", std::string(bytes, read));  // the position was kept
  EXPECT_EQ(S_OK, stream->Seek(LARGE_INTEGER{2}, STREAM_SEEK_CUR, &at));
  EXPECT_EQ(7u, at.QuadPart);
  EXPECT_EQ(S_OK, stream->Seek(LARGE_INTEGER{8}, STREAM_SEEK_SET, nullptr));
  ASSERT_EQ(S_OK, stream->Read(bytes, 4, &read));
  EXPECT_EQ("89", std::string(bytes, read));
  EXPECT_EQ(E_FAIL, stream->Read(nullptr, 1, &read));
  EXPECT_EQ(E_FAIL, stream->Write("x", 1, nullptr));
  EXPECT_EQ(E_NOTIMPL, stream->Clone(nullptr));
  EXPECT_EQ(1, lumora::UrlCacheLockCount("http://a.com/p.htm"));
  content->Release();  // the stream lives on its own
  EXPECT_EQ(0u, stream->Release());
  EXPECT_EQ(0, lumora::UrlCacheTotalLocks());
}

TEST(IEContentTest, FileURLsAreLinuxPaths) {
  static const struct {
    const char* url;
    const char* path;
    LONG kind;
  } kCases[] = {
      {"file:///srv/my%20pages/A.HTML%20%20", "/srv/my pages/A.HTML  ", 1},
      {"file:///srv/notes.text", "/srv/notes.text", 2},
      {"file:///srv/paper.pdf", "/srv/paper.pdf", 0},
  };
  for (const CLSID* clsid : {&CLSID_CPCContentIE, &CLSID_CPCContentNav}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(c.url);
      IContent* content = MakeContent(*clsid, c.url);
      const Answer a = Ask(content);
      EXPECT_EQ(S_OK, a.file_result);
      EXPECT_EQ(c.path, a.file);
      EXPECT_EQ(c.kind, a.kind);
      content->Release();
    }
  }
  // Kind 0 is not kept: the next question looks again.
  IContent* content = MakeContent(CLSID_CPCContentIE, "file:///srv/paper.pdf");
  LONG kind = -1;
  EXPECT_EQ(S_OK, content->GetContentType(&kind));
  EXPECT_EQ(0, kind);
  BSTR html = SysAllocString("file:///srv/paper.htm");
  content->SetContentURL(html);
  SysFreeString(html);
  EXPECT_EQ(S_OK, content->GetContentType(&kind));
  EXPECT_EQ(1, kind);
  content->Release();
}

class NavContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache_ = lumora::testing::TestRoot() + "/navcache";
    fs::create_directories(cache_);
    // Navigator 3 settings: its cache folder comes from the user's key.
    SetUser("Software\\Netscape\\Netscape Navigator\\Main", "Install Directory", "/opt/ns");
    SetUser("Software\\Netscape\\Netscape Navigator\\Cache", "Cache Dir", cache_);
    SetRegValue("Software\\Netscape\\Netscape Navigator", "CurrentVersion", CString("3.0"));
    std::ofstream(cache_ + "/p1.htm") << "page";
    std::ofstream(lumora::testing::TestRoot() + "/x") << "outside";
    fs::create_directories(cache_ + "/a");
    std::ofstream(cache_ + "/a/b") << "nested";
  }
  void TearDown() override { lumora::ClearAutomationClasses(); }

  static void SetUser(const char* key, const char* value, const std::string& text) {
    HKEY k;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKey(HKEY_CURRENT_USER, key, &k));
    RegSetValueEx(k, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                  static_cast<DWORD>(text.size() + 1));
    RegCloseKey(k);
  }
  static std::string InfoPage(int cells, const std::string& name) {
    std::string page = "<TABLE><TR><TD VALIGN=BASELINE ALIGN=RIGHT>URL:</TD>";
    for (int i = 1; i < cells; ++i) page += "<TD>cell</TD></TR><TR>";
    return page + "<TD>" + name + "</TD></TR></TABLE>";
  }

  std::string cache_;
};

TEST_F(NavContentTest, CacheFileFromTheDocumentInformationPage) {
  lumora::InstallFakeNavigatorNetwork({
      {"http://n.com/p.htm", {"text/html", InfoPage(4, "p1.htm")}},
      {"http://n.com/three", {"text/plain", InfoPage(3, "p1.htm")}},
      {"http://n.com/up", {"text/html", InfoPage(4, "../x")}},
      {"http://n.com/nested", {"text/html", InfoPage(4, "a/b")}},
      {"http://n.com/gone", {"application/pdf", InfoPage(4, "gone.htm")}},
      {"http://n.com/odd", {"text/odd", ""}},
  });
  const std::string p1 = fs::canonical(cache_ + "/p1.htm").string();
  static const struct {
    const char* url;
    bool found;
    LONG kind;
  } kCases[] = {
      {"http://n.com/p.htm", true, 1},    {"http://n.com/three", false, 2},
      {"http://n.com/up", false, 1},      {"http://n.com/nested", false, 1},
      {"http://n.com/gone", false, 22},   {"http://n.com/odd", false, 0},
      {"http://n.com/unknown", false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.url);
    HRESULT set = E_FAIL;
    IContent* content = MakeContent(CLSID_CPCContentNav, c.url, &set);
    EXPECT_EQ(S_OK, set);
    const Answer a = Ask(content);
    EXPECT_EQ(S_OK, a.file_result);
    EXPECT_EQ(c.found ? p1 : std::string(), a.file);
    EXPECT_EQ(S_OK, a.kind_result);
    EXPECT_EQ(c.kind, a.kind);
    void* stream = nullptr;
    EXPECT_EQ(E_NOINTERFACE, content->GetContentStream(&stream));
    content->Release();
  }
  const lumora::FakeNavigatorStats stats = lumora::FakeNavigatorNetworkStats();
  EXPECT_EQ(stats.opens, stats.closes);  // every open is closed
  EXPECT_EQ(0, stats.live_objects);
}

TEST_F(NavContentTest, NoNetworkObjectFailsQuietly) {
  lumora::ClearAutomationClasses();
  HRESULT set = S_OK;
  IContent* content = MakeContent(CLSID_CPCContentNav, "http://n.com/p.htm", &set);
  EXPECT_EQ(E_FAIL, set);
  const Answer a = Ask(content);
  EXPECT_EQ(S_OK, a.file_result);
  EXPECT_EQ("", a.file);
  EXPECT_EQ(S_OK, a.kind_result);
  EXPECT_EQ(0, a.kind);
  BSTR url = nullptr;
  ASSERT_EQ(S_OK, content->GetContentURL(&url));
  EXPECT_STREQ("http://n.com/p.htm", url);  // the URL stays set
  SysFreeString(url);
  IUnknown* app = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_FAIL, content->GetContentSourceApp(&app));  // no manager yet
  EXPECT_EQ(nullptr, app);
  content->Release();
}

TEST(TestContentTest, PlainTextInContentHtm) {
  IContent* content = MakeContent(CLSID_CPCContentTest, "http://t/");
  const Answer a = Ask(content);
  EXPECT_EQ("content.htm", a.file);
  EXPECT_EQ(2, a.kind);
  IUnknown* app = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(E_NOTIMPL, content->GetContentSourceApp(&app));
  EXPECT_EQ(nullptr, app);
  void* stream = nullptr;
  ASSERT_EQ(S_OK, content->GetContentStream(&stream));
  EXPECT_EQ(S_OK, static_cast<IStream*>(stream)->Read(nullptr, 5, nullptr));
  static_cast<IStream*>(stream)->Release();
  EXPECT_EQ(0u, content->Release());
}

}  // namespace
