#include "platform/windows/window.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <vector>

#include "platform/windows/message.h"

namespace lumora {
namespace {

std::string Text(HWND h) {
  char buf[64];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

TEST(WindowTest, RecordsKeepControlState) {
  HWND dlg = CreateWindowEx(0, "#32770", "Options", WS_VISIBLE, 10, 20, 300, 200, 0, 0);
  HWND edit = CreateWindowEx(0, "Edit", "abc", WS_CHILD, 0, 0, 50, 10, dlg, 1001);
  HWND check = CreateWindowEx(0, "Button", "&Log", WS_CHILD | WS_DISABLED, 0, 0, 5, 5, dlg, 1002);
  HWND list = CreateWindowEx(0, "ComboBox", "", WS_CHILD, 0, 0, 5, 5, dlg, 1003);
  ASSERT_NE(dlg, 0u);
  EXPECT_GE(dlg, 0x10000u);
  EXPECT_LT(dlg, 0x1000000u);

  EXPECT_EQ(GetDlgItem(dlg, 1002), check);
  EXPECT_EQ(GetDlgItem(dlg, 999), 0u);
  EXPECT_EQ(GetDlgCtrlID(edit), 1001);
  EXPECT_EQ(GetParent(edit), dlg);
  EXPECT_TRUE(IsChild(dlg, edit));
  char cls[4];
  EXPECT_EQ(GetClassName(list, cls, sizeof cls), 3);  // cut to the buffer
  EXPECT_STREQ(cls, "Com");

  EXPECT_TRUE(SetWindowText(edit, "new text"));
  EXPECT_EQ(Text(edit), "new text");
  EXPECT_EQ(GetWindowTextLength(edit), 8);

  EXPECT_FALSE(IsWindowEnabled(check));
  EXPECT_TRUE(EnableWindow(check, TRUE));  // was disabled
  EXPECT_FALSE(EnableWindow(check, TRUE));
  SetCheck(check, 1);
  EXPECT_EQ(GetCheck(check), 1);

  EXPECT_TRUE(IsWindowVisible(dlg));
  EXPECT_TRUE(ShowWindow(dlg, SW_MINIMIZE));
  EXPECT_TRUE(IsIconic(dlg));
  ShowWindow(dlg, SW_RESTORE);
  EXPECT_FALSE(IsIconic(dlg));
  RECT r;
  ASSERT_TRUE(GetWindowRect(dlg, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 220);

  EXPECT_EQ(AddListItem(list, "Web"), 0);
  EXPECT_EQ(AddListItem(list, "Desktop"), 1);
  EXPECT_TRUE(SetListSelection(list, 1));
  EXPECT_FALSE(SetListSelection(list, 2));
  EXPECT_EQ(GetListSelection(list), -1);
  EXPECT_EQ(GetListItems(list), (std::vector<std::string>{"Web", "Desktop"}));

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(dlg, &pid), CurrentThreadId());
  EXPECT_EQ(pid, static_cast<DWORD>(getpid()));
  DestroyWindow(dlg);
}

TEST(WindowTest, FindWindowMatchesClassAndTitle) {
  HWND indexer = CreateWindowEx(0, "#32770", "Lumora Trovix Indexer", 0, 0, 0, 0, 0, 0, 0);
  HWND bar = CreateWindowEx(0, "ZentaBar", "Lumora Trovix", 0, 0, 0, 0, 0, 0, 0);
  HWND child = CreateWindowEx(0, "Static", "Lumora Trovix", WS_CHILD, 0, 0, 0, 0, bar, 5);
  struct {
    const char* cls;
    const char* title;
    HWND expected;
  } cases[] = {
      {nullptr, "Lumora Trovix Indexer", indexer},
      {nullptr, "Lumora Trovix", bar},  // top-level windows only
      {"zentabar", nullptr, bar},       // class names ignore case
      {"#32770", "Lumora Trovix", 0},
      {nullptr, "lumora trovix", 0},  // titles do not
      {"Static", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.cls ? c.cls : "(any)") << " / " << (c.title ? c.title : "(any)"));
    EXPECT_EQ(FindWindow(c.cls, c.title), c.expected);
  }
  EXPECT_EQ(FindWindowEx(bar, 0, "static", nullptr), child);
  EXPECT_EQ(FindWindowEx(bar, child, nullptr, nullptr), 0u);
  DestroyWindow(indexer);
  DestroyWindow(bar);
  EXPECT_EQ(FindWindow(nullptr, "Lumora Trovix"), 0u);
}

TEST(WindowTest, DestroyReachesWindowThenChildrenAndForgetsThem) {
  std::vector<std::pair<HWND, UINT>> seen;
  std::vector<HWND> found;  // the child as each WM_DESTROY finds it
  HWND top = 0;
  auto record = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DESTROY || m == WM_NCDESTROY) seen.emplace_back(h, m);
    // The tree stays whole while WM_DESTROY goes round.
    if (m == WM_DESTROY) found.push_back(FindWindowEx(top, 0, "Kid", nullptr));
    return DefWindowProc(h, m, w, l);
  };
  top = CreateWindowWithHandler("Top", "top", 0, 0, 0, record);
  HWND kid = CreateWindowWithHandler("Kid", "kid", WS_CHILD, top, 1, record);
  SetTimer(top, 1, 10, nullptr);
  // WM_CLOSE reaches DefWindowProc, which destroys.
  SendMessage(top, WM_CLOSE, 0, 0);
  EXPECT_EQ(seen,
            (std::vector<std::pair<HWND, UINT>>{
                {top, WM_DESTROY}, {kid, WM_DESTROY}, {kid, WM_NCDESTROY}, {top, WM_NCDESTROY}}));
  EXPECT_EQ(found, (std::vector<HWND>{kid, kid}));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(kid));
  EXPECT_FALSE(KillTimer(top, 1));
  EXPECT_FALSE(DestroyWindow(top));
}

TEST(WindowTest, SubclassSeesTextChangesAndPassesThemOn) {
  HWND h = CreateWindowEx(0, "Edit", "old", 0, 0, 0, 0, 0, 0, 0);
  int settext = 0;
  WindowHandler previous;
  previous = SetWindowHandler(h, [&](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SETTEXT) ++settext;
    return previous ? previous(w, m, wp, lp) : DefWindowProc(w, m, wp, lp);
  });
  SetWindowText(h, "new");
  EXPECT_EQ(settext, 1);
  EXPECT_EQ(Text(h), "new");
  DestroyWindow(h);
}

TEST(WindowTest, CreateFailsForUnknownParentOrRefusedCreate) {
  EXPECT_EQ(CreateWindowEx(0, "Static", "", WS_CHILD, 0, 0, 0, 0, 0x123456, 1), 0u);
  HWND refused = CreateWindowWithHandler(
      "No", "no", 0, 0, 0,
      [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_CREATE ? -1 : 0; });
  EXPECT_EQ(refused, 0u);
  EXPECT_EQ(FindWindow("No", nullptr), 0u);
}

TEST(WindowTest, HandlesDoNotCollideBetweenProcesses) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    HWND got[100];
    for (HWND& h : got) h = CreateWindowEx(0, "C", "", 0, 0, 0, 0, 0, 0, 0);
    _exit(write(fds[1], got, sizeof got) == sizeof got ? 0 : 1);
  }
  close(fds[1]);
  HWND theirs[100];
  ASSERT_EQ(read(fds[0], theirs, sizeof theirs), static_cast<ssize_t>(sizeof theirs));
  close(fds[0]);
  waitpid(child, nullptr, 0);
  std::set<HWND> all(std::begin(theirs), std::end(theirs));
  for (int i = 0; i < 100; ++i) all.insert(CreateWindowEx(0, "C", "", 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(all.size(), 200u);
  EXPECT_EQ(all.count(0), 0u);
}

TEST(WindowTest, FocusMovingAwaySendsKillFocusToTheOldWindow) {
  std::vector<std::pair<UINT, WPARAM>> seen;
  HWND first =
      CreateWindowWithHandler("Edit", "", 0, 0, 1, [&](HWND h, UINT m, WPARAM w, LPARAM l) {
        if (m == WM_KILLFOCUS || m == WM_SETFOCUS) seen.push_back({m, w});
        return DefWindowProc(h, m, w, l);
      });
  HWND second = CreateWindowEx(0, "Edit", "", 0, 0, 0, 10, 10, 0, 2);
  SetFocus(first);
  SetFocus(first);  // already there: no loss
  SetFocus(second);
  const std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_SETFOCUS, 0}, {WM_SETFOCUS, first}, {WM_KILLFOCUS, second}};
  EXPECT_EQ(seen, expected);
  SetFocus(0);
  DestroyWindow(first);
  DestroyWindow(second);
}

}  // namespace
}  // namespace lumora
