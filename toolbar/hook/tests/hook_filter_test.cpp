// The hook procedures over a fake IE4 frame in this process, with the hook
// target window on this thread, and the events they send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings/registry.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "toolbar/hook/CRegistryModuleIDs.h"
#include "toolbar/hook/TivHook.h"
#include "toolbar/hook/hook_events.h"
#include "toolbar/hook/hook_filter.h"
#include "toolbar/hook/tests/fake_tree.h"

namespace tivhook {
namespace {

struct Event {
  UINT message;  // PCPostedMessage or WM_COPYDATA
  WPARAM wparam;
  LPARAM lparam;
  DWORD copy_kind = 0;
  std::string block;
};

int g_next_calls = 0;
LRESULT CountingNext(HHOOK, INT, WPARAM, LPARAM) {
  ++g_next_calls;
  return 77;
}

class HookFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetNextHookProc(&CountingNext);
    g_next_calls = 0;
    SetHostFlagForTesting(true);
    target_ = MakeTarget(kHookTargetClass);
    ASSERT_EQ(SetHookWindow(target_), 1);
  }
  void TearDown() override {
    SetNextHookProc(nullptr);
    SetHostFlagForTesting(false);
    CRegistryModuleIDs::SetHookTargetWindow(0);
  }

  HWND MakeTarget(const char* klass) {
    return lumora::CreateWindowWithHandler(
        klass, kHookTargetTitle, 0, 0, 0, [this](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT {
          if (m == PCPostedMessageId()) events_.push_back({m, w, l, 0, {}});
          if (m == WM_COPYDATA) {
            const auto* c = static_cast<const COPYDATASTRUCT*>(lumora::ParamToPointer(l));
            events_.push_back(
                {m, w, l, c->dwData, std::string(static_cast<const char*>(c->lpData), c->cbData)});
            return 1;
          }
          return 0;
        });
  }

  // The events after running the posted ones.
  std::vector<Event> Drain() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    return std::exchange(events_, {});
  }

  LRESULT RunWndProcRet(HWND hwnd, UINT message, WPARAM wparam) {
    CWPRETSTRUCT r{0, 0, wparam, message, hwnd};
    lumora::ScopedParam token(&r);
    return CallGetWndProc(HC_ACTION, 0, token.param());
  }

  HWND target_ = 0;
  std::vector<Event> events_;
};

TEST_F(HookFilterTest, FilterTableGivesEventOrNoneAndAlwaysPassesOn) {
  const auto frame = testing::BuildPatternFrame(10);
  const HWND edit = testing::BuildAddressBox(frame.top, 3);
  const HWND plain = CreateWindowEx(0, "Notepad", "x", 0, 0, 0, 0, 0, 0, 0);
  struct Case {
    const char* name;
    HWND window;
    UINT message;
    WPARAM value;
    bool host;
    bool event;
  } const cases[] = {
      {"move depth 1", frame.top, WM_MOVE, 0, true, true},
      {"move depth 2", frame.first_child, WM_MOVE, 0, true, false},
      {"move not in a browser host", frame.top, WM_MOVE, 0, false, false},
      {"size depth 1", frame.top, WM_SIZE, SIZE_MAXIMIZED, true, true},
      {"destroy depth 1", frame.top, WM_DESTROY, 0, true, true},
      {"destroy depth 2", frame.first_child, WM_DESTROY, 0, true, true},
      {"destroy depth 3", frame.grandchild, WM_DESTROY, 0, true, false},
      {"close depth 1", frame.top, WM_CLOSE, 0, true, true},
      {"show depth 1", frame.top, WM_SHOWWINDOW, 1, true, true},
      {"settext address box", edit, WM_SETTEXT, 0, true, true},
      {"settext frame title", frame.top, WM_SETTEXT, 0, true, false},
      {"focus outside any browser", plain, WM_SETFOCUS, frame.top, true, true},
      {"focus not in a browser host", frame.top, WM_SETFOCUS, 0, false, false},
      {"getminmaxinfo depth 1", frame.top, WM_GETMINMAXINFO, 0, true, false},
      {"move of a plain window", plain, WM_MOVE, 0, true, false},
      {"enable (not watched)", frame.top, WM_ENABLE, 1, true, false},
      {"above the range", frame.top, WM_COPYDATA, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetHostFlagForTesting(c.host);
    g_next_calls = 0;
    EXPECT_EQ(RunWndProcRet(c.window, c.message, c.value), 77);
    EXPECT_EQ(g_next_calls, 1);
    const auto events = Drain();
    ASSERT_EQ(events.size(), c.event ? 1u : 0u);
    if (c.event) {
      EXPECT_EQ(events[0].wparam, c.window);
      EXPECT_EQ(static_cast<DWORD>(events[0].lparam), PackPostedEvent(c.message, c.value));
    }
  }
  // A bad code or no record: passed on untouched.
  g_next_calls = 0;
  EXPECT_EQ(CallGetWndProc(-1, 0, 0), 77);
  EXPECT_EQ(CallGetWndProc(HC_ACTION, 0, 0), 77);
  EXPECT_EQ(g_next_calls, 2);
  EXPECT_TRUE(Drain().empty());
}

TEST_F(HookFilterTest, GetMessageHookReportsOnlyRemovedCloseOfTheFrameOrItsChild) {
  const auto frame = testing::BuildPatternFrame(10);
  struct Case {
    const char* name;
    HWND window;
    UINT message;
    UINT remove;
    bool event;
  } const cases[] = {
      {"close depth 1", frame.top, WM_CLOSE, PM_REMOVE, true},
      {"close depth 2", frame.first_child, WM_CLOSE, PM_REMOVE, true},
      {"close depth 3", frame.grandchild, WM_CLOSE, PM_REMOVE, false},
      {"close peeked", frame.top, WM_CLOSE, PM_NOREMOVE, false},
      {"move", frame.top, WM_MOVE, PM_REMOVE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_next_calls = 0;
    MSG m{c.window, c.message, 0, 0, 0, {0, 0}};
    lumora::ScopedParam token(&m);
    EXPECT_EQ(CallGetMsgProc(HC_ACTION, c.remove, token.param()), 77);
    EXPECT_EQ(g_next_calls, 1);
    EXPECT_EQ(Drain().size(), c.event ? 1u : 0u);
  }
}

TEST_F(HookFilterTest, WireFormsOfEvents) {
  // WM_SIZE maximised: sent at once as PCPostedMessage.
  EXPECT_TRUE(SendHookEvent(target_, 0x12345, WM_SIZE, SIZE_MAXIMIZED, nullptr, 0));
  ASSERT_EQ(events_.size(), 1u);  // before any message loop: it was sent
  EXPECT_EQ(static_cast<DWORD>(events_[0].lparam), 0x05000002u);
  events_.clear();

  // WM_SETFOCUS is posted; its value (a handle) fits in 24 bits.
  EXPECT_TRUE(SendHookEvent(target_, 0x12345, WM_SETFOCUS, 0xABCDEF, nullptr, 0));
  EXPECT_TRUE(events_.empty());
  auto events = Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(static_cast<DWORD>(events[0].lparam), 0x07ABCDEFu);

  // Data: a WM_COPYDATA block cut to 1,024 bytes.
  std::string data(2000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  EXPECT_TRUE(SendHookEvent(target_, 0x12345, WM_SETTEXT, 0x11223344, data.data(), 2000));
  ASSERT_EQ(events_.size(), 1u);
  const Event& e = events_[0];
  EXPECT_EQ(e.message, WM_COPYDATA);
  EXPECT_EQ(e.copy_kind, WM_SETTEXT);
  ASSERT_EQ(e.block.size(), 1040u);
  const std::string head("\x45\x23\x01\x00\x01\x00\x00\x00\x44\x33\x22\x11\x00\x04", 14);
  EXPECT_EQ(e.block.substr(0, 14), head);
  EXPECT_EQ(e.block.substr(14, 1024), data.substr(0, 1024));
  EXPECT_EQ(e.block.substr(1038), std::string(2, '\0'));
  events_.clear();

  // A message number above 255 has no posted form either.
  EXPECT_TRUE(SendHookEvent(target_, 0x12345, 0x400, 9, nullptr, 0));
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].block,
            std::string("\x45\x23\x01\x00\x00\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00", 16));
}

TEST_F(HookFilterTest, UntrustedOrMissingTargetGetsNothing) {
  const auto frame = testing::BuildPatternFrame(10);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKey(HKEY_LOCAL_MACHINE, kBarKey, &key), ERROR_SUCCESS);
  auto store = [&](HWND window) {
    const DWORD v = window;
    RegSetValueEx(key, kHookTargetValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
  };

  // Missing: nothing sent, and the store is read again on the next event.
  CRegistryModuleIDs::SetHookTargetWindow(0);
  RegDeleteValue(key, kHookTargetValue);
  EXPECT_EQ(RunWndProcRet(frame.top, WM_MOVE, 0), 77);
  EXPECT_TRUE(Drain().empty());
  store(target_);
  RunWndProcRet(frame.top, WM_MOVE, 0);
  EXPECT_EQ(Drain().size(), 1u);

  // A window of another class.
  int other_events = 0;
  const HWND other = lumora::CreateWindowWithHandler("Notepad", "x", 0, 0, 0,
                                                     [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                                       if (m == PCPostedMessageId()) ++other_events;
                                                       return 0;
                                                     });
  EXPECT_FALSE(SendHookEvent(0, frame.top, WM_MOVE, 0, nullptr, 0));
  store(other);
  CRegistryModuleIDs::SetHookTargetWindow(other);
  EXPECT_EQ(CRegistryModuleIDs::GetHookTargetWindow(), 0u);
  RunWndProcRet(frame.top, WM_MOVE, 0);
  Drain();
  EXPECT_EQ(other_events, 0);

  // Gone after it was cached.
  store(target_);
  EXPECT_EQ(CRegistryModuleIDs::GetHookTargetWindow(), target_);
  DestroyWindow(target_);
  EXPECT_EQ(CRegistryModuleIDs::GetHookTargetWindow(), 0u);
  RunWndProcRet(frame.top, WM_MOVE, 0);
  EXPECT_TRUE(Drain().empty());
  RegCloseKey(key);
}

TEST(HookHostTest, BrowserHostsByBaseNameInAnyCaseFolderOrExtension) {
  const struct {
    const char* path;
    bool host;
  } cases[] = {
      {"/usr/bin/netscape", true},
      {"/opt/x/IEXPLORE.EXE", true},
      {"explorer.bin", true},
      {"/a.b/Explorer", true},
      {"/usr/bin/notabrowser", false},
      {"/usr/bin/iexplorer", false},
      {"/usr/bin/netscape4.exe", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IsBrowserHost(c.path), c.host);
  }
}

}  // namespace
}  // namespace tivhook
