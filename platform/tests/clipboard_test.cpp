#include "platform/windows/clipboard.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/windows/message.h"
#include "platform/windows/window.h"

namespace lumora {
namespace {

std::string Text(HWND h) {
  char buf[64];
  GetWindowText(h, buf, sizeof buf);
  return buf;
}

TEST(ClipboardTest, OneOwnerAtATimeAcrossProcesses) {
  int to_child[2], to_parent[2];
  ASSERT_EQ(0, pipe(to_child));
  ASSERT_EQ(0, pipe(to_parent));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Tries while the parent owns it, then after it let go.
    char c = 0;
    char results[2];
    if (read(to_child[0], &c, 1) != 1) _exit(3);
    results[0] = OpenClipboard(7) ? '1' : '0';
    if (write(to_parent[1], &results[0], 1) != 1) _exit(3);
    if (read(to_child[0], &c, 1) != 1) _exit(3);
    results[1] = OpenClipboard(7) ? '1' : '0';
    const bool set = results[1] == '1' && SetClipboardText("from the child") && CloseClipboard();
    _exit(results[0] == '0' && set ? 0 : 1);
  }
  ASSERT_TRUE(OpenClipboard(1));
  EXPECT_TRUE(OpenClipboard(1));   // its owner again
  EXPECT_FALSE(OpenClipboard(2));  // another window of this process
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(std::nullopt, GetClipboardText());
  ASSERT_EQ(1, write(to_child[1], "a", 1));
  char answer = 0;
  ASSERT_EQ(1, read(to_parent[0], &answer, 1));
  EXPECT_EQ('0', answer);
  ASSERT_TRUE(CloseClipboard());
  ASSERT_EQ(1, write(to_child[1], "b", 1));
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ("from the child", GetClipboardText().value_or(""));
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) close(fd);
}

TEST(ClipboardTest, ChangesNeedTheClipboardOpenAndPasteTakesTheText) {
  EXPECT_FALSE(SetClipboardText("x"));
  EXPECT_FALSE(EmptyClipboard());
  EXPECT_FALSE(CloseClipboard());
  HWND parent = CreateWindowEx(0, "#32770", "", 0, 0, 0, 10, 10, 0, 0);
  HWND edit = CreateRichEdit(parent, 1);
  ASSERT_TRUE(OpenClipboard(parent));
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(0, SendMessage(edit, kEmCanPaste, 0, 0));
  ASSERT_TRUE(SetClipboardText("caf\xC3\xA9\r\nau lait"));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(1, SendMessage(edit, kEmCanPaste, 0, 0));
  SendMessage(edit, kWmPaste, 0, 0);
  EXPECT_EQ("caf\xC3\xA9\r\nau lait", Text(edit));
  DestroyWindow(parent);
}

}  // namespace
}  // namespace lumora
