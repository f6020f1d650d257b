// The toolbar program as a process: one instance a user, the probe of a
// second start, a killed instance, and the product's stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "applib/AProcessControl.h"
#include "common/reg_helpers.h"
#include "platform/files/paths.h"
#include "platform/kernel/process.h"
#include "platform/testing/process_guard.h"
#include "platform/testing/test_root.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"
#include "platform/windows/window_endpoint.h"
#include "toolbar/hook/CRegistryModuleIDs.h"
#include "toolbar/settings/AZBConfigInfoData.h"

namespace {

using lumora::testing::Eventually;

constexpr char kTitle[] = "Lumora Trovix";

uint32_t ThreadIdValue() {
  uint32_t id = 0;
  GetRegValue(kZentabarKey, kZBThreadIDValue, &id);
  return id;
}

// The hook records in the runtime folder (one per hook that stands).
int HookRecords() {
  const std::filesystem::path dir = lumora::RuntimeDir() + "/hooks";
  std::error_code ec;
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    if (e.path().filename().string().rfind("hook-", 0) == 0) ++n;
  }
  return n;
}

// Runs this thread's messages (a window of ours may be probed meanwhile).
void Pump() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

std::optional<lumora::Process> StartHub() {
  return lumora::Process::Start({lumora::testing::BinDir() + "/ZentaHub"});
}

// Waits until a started program has published its bar and its thread.
bool WaitRunning() {
  return Eventually([] { return FindWindow("#32770", kTitle) != 0 && ThreadIdValue() != 0; });
}

bool WaitEnded(lumora::Process& p, int* code) {
  const bool ended = Eventually([&] {
    Pump();
    return p.Wait(0) == WAIT_OBJECT_0;
  });
  if (ended && p.ExitCode()) *code = *p.ExitCode();
  return ended;
}

TEST(ZentaHubProgramTest, OneInstanceASecondStartBringsTheFirstForwardAndEnds) {
  // Hooks are installed only from the install folder: here, the build's.
  SetRegValue(kProductRoot, "AppPath", CString(lumora::testing::BinDir()));
  lumora::testing::ProcessGuard hubs({"ZentaHub"});
  auto first = StartHub();
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitRunning());
  const HWND bar = FindWindow("#32770", kTitle);
  EXPECT_NE(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
  EXPECT_LT(0, HookRecords());

  ShowWindow(bar, SW_SHOWMINIMIZED);
  ASSERT_TRUE(Eventually([&] { return IsIconic(bar) != 0; }));
  auto second = StartHub();
  ASSERT_TRUE(second);
  int code = -1;
  ASSERT_TRUE(WaitEnded(*second, &code));
  EXPECT_EQ(1, code);
  EXPECT_TRUE(Eventually([&] { return IsIconic(bar) == 0; })) << "the first is restored";
  EXPECT_TRUE(first->Running());

  // The product's stop ends it cleanly.
  AProcessControl().terminateProcs();
  ASSERT_TRUE(WaitEnded(*first, &code));
  EXPECT_EQ(0, code);
  EXPECT_EQ(0u, ThreadIdValue());
  EXPECT_EQ(0u, tivhook::CRegistryModuleIDs::GetHookTargetWindow());
  EXPECT_EQ(0, HookRecords());
}

TEST(ZentaHubProgramTest, AKilledInstanceDoesNotLockTheProductOut) {
  lumora::testing::ProcessGuard hubs({"ZentaHub"});
  auto first = StartHub();
  ASSERT_TRUE(first);
  ASSERT_TRUE(WaitRunning());
  ASSERT_EQ(ERROR_SUCCESS, lumora::EndProcess(first->pid(), 9));
  int code = -1;
  ASSERT_TRUE(WaitEnded(*first, &code));

  auto again = StartHub();
  ASSERT_TRUE(again);
  ASSERT_TRUE(Eventually([&] {
    const HWND w = FindWindow("#32770", kTitle);
    DWORD pid = 0;
    if (w != 0) GetWindowThreadProcessId(w, &pid);
    return static_cast<pid_t>(pid) == again->pid();
  }));
  EXPECT_TRUE(again->Running());
  AProcessControl().terminateProcs();
  ASSERT_TRUE(WaitEnded(*again, &code));
  EXPECT_EQ(0, code);
}

TEST(ZentaHubProgramTest, ASilentForeignWindowOfTheSameNameStopsTheStartAndStaysBack) {
  int probes = 0;
  int shows = 0;
  HWND foreign = lumora::CreateWindowWithHandler("#32770", kTitle, WS_VISIBLE, 0, 0,
                                                 [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                                   if (m == 0x0400) ++probes;
                                                   if (m == 0x8000 + 16) ++shows;
                                                   return 0;
                                                 });
  ASSERT_TRUE(lumora::PublishWindow(foreign));
  ShowWindow(foreign, SW_SHOWMINIMIZED);
  lumora::testing::ProcessGuard hubs({"ZentaHub"});
  auto hub = StartHub();
  ASSERT_TRUE(hub);
  int code = -1;
  ASSERT_TRUE(WaitEnded(*hub, &code));
  EXPECT_EQ(1, code);
  EXPECT_EQ(1, probes);
  EXPECT_EQ(0, shows);
  EXPECT_TRUE(IsIconic(foreign));
  EXPECT_EQ(0u, ThreadIdValue());
  DestroyWindow(foreign);
}

}  // namespace
