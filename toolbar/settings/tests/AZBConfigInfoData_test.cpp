#include "toolbar/settings/AZBConfigInfoData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/settings/registry.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/settings/tests/reload_peer.h"

namespace {

std::vector<int> All(const AZBConfigInfoData& d) {
  std::vector<int> v(10);
  d.GetAllConfigData(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
  return v;
}

std::vector<std::string> ValueNames() {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKey(HKEY_LOCAL_MACHINE, kZentabarKey, &key), ERROR_SUCCESS);
  std::vector<std::string> names;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD size = sizeof(name);
    if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    names.push_back(name);
  }
  RegCloseKey(key);
  return names;
}

void SetDword(const char* name, DWORD v) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kZentabarKey, &key), ERROR_SUCCESS);
  RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  RegCloseKey(key);
}

TEST(AZBConfigInfoDataTest, EmptyKeyGivesTenZerosAndWrongTypesReadZero) {
  AZBConfigInfoData d(1, 1, 1, 1, 1, 1, 1, 1, 1, 1);
  d.Reload();
  EXPECT_EQ(All(d), std::vector<int>(10, 0));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kZentabarKey, &key), ERROR_SUCCESS);
  RegSetValueEx(key, "rLocation", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2);
  RegCloseKey(key);
  SetDword("eSummPercent", 40);
  d.Reload();
  EXPECT_EQ(d.GetLocation(), 0);
  EXPECT_EQ(d.GetPercent(), 40);
}

TEST(AZBConfigInfoDataTest, FreshKeyEnumeratesInFieldOrderAndEverySetterWritesAll) {
  AZBConfigInfoData d(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  d.SetPercent(33);
  EXPECT_EQ(ValueNames(), (std::vector<std::string>{
                              "rLocation", "rManualIndex", "rBrowserBottom", "rResNewWindow",
                              "rSummPercent", "eSummSentences", "eSummPercent", "rDesktopBottom",
                              "cAutoHide", "cStartZentaBar"}));
  d.SetAllConfigData(3, 1, 1, 1, 1, 7, 44, 1, 1, 1);
  AZBConfigInfoData read(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  read.Reload();
  EXPECT_EQ(All(read), (std::vector<int>{3, 1, 1, 1, 1, 7, 44, 1, 1, 1}));
}

// The toolbar program's side: a published thread that counts reload
// notices.
class ToolbarThread {
 public:
  ToolbarThread() {
    thread_ = std::thread([this] {
      lumora::PublishThread();
      tid_.store(lumora::CurrentThreadId());
      MSG msg;
      while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == kZentaHubReloadSettings && msg.wParam == 1 && msg.lParam == 1) ++seen_;
      }
    });
    lumora::testing::Eventually([&] { return tid_.load() != 0; });
  }
  ~ToolbarThread() {
    PostThreadMessage(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }
  DWORD tid() const { return tid_; }
  int seen() const { return seen_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> tid_{0};
  std::atomic<int> seen_{0};
};

TEST(AZBConfigInfoDataTest, EachSetterPostsTheReloadNoticeUnlessNoThreadIsStored) {
  ToolbarThread bar;
  SetDword(kZBThreadIDValue, bar.tid());
  AZBConfigInfoData d(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  d.SetLocation(1);
  d.SetIndexing(1);
  d.SetAttached(1);
  d.SetDisplay(1);
  d.SetSummarize(1);
  d.SetSentences(9);
  d.SetPercent(50);
  d.SetDesktop(1);
  d.SetAutoHide(1);
  d.SetStartZentaBar(1);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return bar.seen() == 10; }));
  AZBConfigInfoData read(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  read.Reload();
  EXPECT_EQ(All(read), (std::vector<int>{1, 1, 1, 1, 1, 9, 50, 1, 1, 1}));

  SetDword(kZBThreadIDValue, 0);
  d.SetLocation(2);
  read.Reload();
  EXPECT_EQ(read.GetLocation(), 2);
  // Nothing else arrives; the wait only proves the absence.
  EXPECT_FALSE(
      lumora::testing::Eventually([&] { return bar.seen() > 10; }, std::chrono::milliseconds(200)));
}

// The toolbar program runs as a process of its own: the notice crosses to
// the thread it published, and only to a thread that was published.
TEST(AZBConfigInfoDataTest, ReloadNoticeReachesTheToolbarThreadOfAnotherProcess) {
  tiv_zb::testing::ReloadPeer bar;
  AZBConfigInfoData d(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  d.SetAutoHide(1);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return bar.Notices() == 1; }));
  d.SetAllConfigData(1, 0, 0, 0, 0, 5, 20, 0, 1, 1);
  EXPECT_TRUE(lumora::testing::Eventually([&] { return bar.Notices() == 2; }));

  // A thread id that nobody published: written, posted nowhere.
  SetDword(kZBThreadIDValue, bar.tid() + 1);
  d.SetLocation(3);
  AZBConfigInfoData read(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  read.Reload();
  EXPECT_EQ(read.GetLocation(), 3);
  EXPECT_EQ(bar.Notices(), 2);
}

}  // namespace
