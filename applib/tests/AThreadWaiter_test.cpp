#include "applib/AThreadWaiter.h"

#include <gtest/gtest.h>

#include <thread>

#include "applib/AMsgQueueClean.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/unique_handle.h"
#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

constexpr DWORD kAllInput = 0x04FF;

TEST(AThreadWaiterTest, EndsOnTheThreadOnATimeOutOrOnQuit) {
  const lumora::UniqueHandle owned_done(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE done = owned_done.get();
  std::thread worker([&] {
    lumora::GetClock()->SleepMs(30);
    SetEvent(done);
  });
  EXPECT_EQ(AThreadWaiter::ThreadEnded, AThreadWaiter(done, 5000, kAllInput).WaitEnder());
  worker.join();

  const lumora::UniqueHandle owned_never(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  HANDLE never = owned_never.get();
  EXPECT_EQ(AThreadWaiter::TimedOut, AThreadWaiter(never, 30, 0).WaitEnder());

  // A message is dispatched and the wait goes on; a quit ends it.
  int seen = 0;
  HWND w = lumora::CreateWindowWithHandler("W", "w", 0, 0, 0,
                                           [&](HWND, UINT m, WPARAM, LPARAM) -> LRESULT {
                                             if (m == WM_APP) ++seen;
                                             return 0;
                                           });
  PostMessage(w, WM_APP, 0, 0);
  EXPECT_EQ(AThreadWaiter::TimedOut, AThreadWaiter(never, 30, kAllInput).WaitEnder());
  EXPECT_EQ(1, seen);
  PostQuitMessage(0);
  EXPECT_EQ(AThreadWaiter::Other, AThreadWaiter(never, 5000, kAllInput).WaitEnder());

  PostMessage(w, WM_APP, 0, 0);
  EXPECT_EQ(AMsgQueueClean::Emptied, AMsgQueueClean().Status());
  EXPECT_EQ(2, seen);
  DestroyWindow(w);
}

}  // namespace
