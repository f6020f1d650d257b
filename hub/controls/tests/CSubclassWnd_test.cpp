// Tests of window subclassing: the hook chain's order, its end and its unlinking.

#include "hub/controls/CSubclassWnd.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace {

constexpr UINT kProbe = WM_USER + 7;
constexpr UINT kOther = WM_USER + 8;

// Writes its name into the trace and passes the message on; a stopper
// answers by itself.
class TraceHook : public CSubclassWnd {
 public:
  TraceHook(std::string name, std::vector<std::string>* trace, bool stop = false)
      : name_(std::move(name)), trace_(trace), stop_(stop) {}

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kProbe || message == WM_NCDESTROY) trace_->push_back(name_);
    if (message == kProbe && stop_) return 99;
    return CSubclassWnd::WindowProc(message, wparam, lparam);
  }

 private:
  std::string name_;
  std::vector<std::string>* trace_;
  bool stop_;
};

struct Frame {
  explicit Frame(std::vector<std::string>* trace) {
    hwnd = lumora::CreateWindowWithHandler("KitFrame", "frame", 0, 0, 0,
                                           [trace](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                             if (m == kProbe || m == WM_NCDESTROY)
                                               trace->push_back("base");
                                             if (m == kProbe) return 7;
                                             return DefWindowProc(h, m, w, l);
                                           });
  }
  ~Frame() {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  HWND hwnd;
};

TEST(CSubclassWnd, HooksChainLastFirstAndUnlinkFromAnyPlace) {
  struct Step {
    const char* op;  // "+X" hooks X, "-X" unhooks X
    std::vector<std::string> expected;
  };
  const Step steps[] = {
      {"+A", {"A", "base"}},      {"+B", {"B", "A", "base"}}, {"+C", {"C", "B", "A", "base"}},
      {"-B", {"C", "A", "base"}},                         // from the middle
      {"-C", {"A", "base"}},                              // the first, with a next
      {"+B", {"B", "A", "base"}}, {"-A", {"B", "base"}},  // the last
      {"-B", {"base"}},                                   // the only one: the procedure is back
      {"+C", {"C", "base"}},
  };
  std::vector<std::string> trace;
  Frame frame(&trace);
  std::map<char, std::unique_ptr<TraceHook>> hooks;
  for (char n : {'A', 'B', 'C'}) hooks[n] = std::make_unique<TraceHook>(std::string(1, n), &trace);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.op);
    TraceHook* hook = hooks[s.op[1]].get();
    EXPECT_TRUE(hook->HookWindow(s.op[0] == '+' ? frame.hwnd : 0));
    trace.clear();
    EXPECT_EQ(SendMessage(frame.hwnd, kProbe, 0, 0), 7);
    EXPECT_EQ(trace, s.expected);
  }
  EXPECT_EQ(CSubclassWndMap::GetHookMap().Lookup(frame.hwnd), hooks['C'].get());
}

TEST(CSubclassWnd, AHookThatAnswersEndsTheChain) {
  std::vector<std::string> trace;
  Frame frame(&trace);
  TraceHook a("A", &trace), stop("S", &trace, true), c("C", &trace);
  a.HookWindow(frame.hwnd);
  stop.HookWindow(frame.hwnd);
  c.HookWindow(frame.hwnd);
  EXPECT_EQ(SendMessage(frame.hwnd, kProbe, 0, 0), 99);
  EXPECT_EQ(trace, (std::vector<std::string>{"C", "S"}));
}

TEST(CSubclassWnd, DestroyingTheWindowUnhooksEveryHookAndReachesTheOldProcedure) {
  std::vector<std::string> trace;
  auto frame = std::make_unique<Frame>(&trace);
  const HWND hwnd = frame->hwnd;
  TraceHook a("A", &trace), b("B", &trace);
  a.HookWindow(hwnd);
  b.HookWindow(hwnd);
  DestroyWindow(hwnd);
  EXPECT_EQ(trace, std::vector<std::string>{"base"});
  EXPECT_FALSE(a.IsHooked());
  EXPECT_FALSE(b.IsHooked());
  EXPECT_EQ(CSubclassWndMap::GetHookMap().Lookup(hwnd), nullptr);
}

TEST(CSubclassWnd, AHookDestroyedWhileHookedLeavesTheChain) {
  std::vector<std::string> trace;
  Frame frame(&trace);
  TraceHook a("A", &trace);
  {
    TraceHook b("B", &trace);
    a.HookWindow(frame.hwnd);
    b.HookWindow(frame.hwnd);
  }
  SendMessage(frame.hwnd, kProbe, 0, 0);
  EXPECT_EQ(trace, (std::vector<std::string>{"A", "base"}));
}

TEST(CSubclassWnd, RefusesWhatIsNoWindowOfThisProcessOrASecondWindow) {
  std::vector<std::string> trace;
  Frame one(&trace), two(&trace);
  TraceHook a("A", &trace);
  EXPECT_FALSE(a.HookWindow(0x00FFFFF0));
  EXPECT_TRUE(a.HookWindow(one.hwnd));
  EXPECT_FALSE(a.HookWindow(two.hwnd));
  EXPECT_EQ(a.GetHwnd(), one.hwnd);
}

// Default() passes on the message this hook is handling even after the
// hook sent another message through another hooked window meanwhile.
class Forwarder : public CSubclassWnd {
 public:
  HWND other = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kProbe) {
      SendMessage(other, kOther, 0, 0);
      return Default();
    }
    return CSubclassWnd::WindowProc(message, wparam, lparam);
  }
};

TEST(CSubclassWnd, DefaultPassesOnTheMessageBeingHandledAfterANestedOne) {
  std::vector<UINT> below;
  const HWND target = lumora::CreateWindowWithHandler(
      "KitFrame", "t", 0, 0, 0, [&below](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m >= WM_USER) below.push_back(m);
        return DefWindowProc(h, m, w, l);
      });
  std::vector<std::string> trace;
  Frame other(&trace);
  TraceHook on_other("O", &trace);
  on_other.HookWindow(other.hwnd);
  Forwarder f;
  f.other = other.hwnd;
  f.HookWindow(target);
  SendMessage(target, kProbe, 0, 0);
  EXPECT_EQ(below, std::vector<UINT>{kProbe});
  f.HookWindow(0);
  DestroyWindow(target);
}

}  // namespace
