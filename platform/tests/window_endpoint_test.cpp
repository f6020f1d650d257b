#include "platform/windows/window_endpoint.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/files/paths.h"
#include "platform/testing/scoped_env.h"
#include "platform/testing/test_root.h"
#include "platform/windows/desktop.h"
#include "platform/windows/message.h"
#include "platform/windows/message_param.h"
#include "platform/windows/window.h"

extern char** environ;

namespace lumora {
namespace {

constexpr char kTitle[] = "Lumora Trovix Indexer";
constexpr int kLineTimeoutMs = 5000;
// A peer's start, which a loaded machine can make take far longer than a
// message's answer.
constexpr int kStartTimeoutMs = 60000;

// The helper process tests/window_peer.cpp, its stdout read line by line.
class Peer {
 public:
  explicit Peer(const char* mode = nullptr) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string path = testing::BinDir() + "/window_peer";
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    if (mode != nullptr) argv.push_back(const_cast<char*>(mode));
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    std::istringstream first(ReadLine(kStartTimeoutMs));
    first >> hwnd_ >> tid_ >> edit_ >> button_;
  }
  ~Peer() {
    if (pid_ > 0) Kill();
    close(out_);
  }

  // The next line, or "" when none comes in time.
  std::string ReadLine(int timeout_ms = kLineTimeoutMs) {
    for (;;) {
      size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms) <= 0) return "";
      char chunk[256];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return "";
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

  // The exit code, or -1 when it has not ended within the time-out.
  int Wait() {
    int status = 0;
    if (!lumora::testing::Eventually([&] { return waitpid(pid_, &status, WNOHANG) == pid_; },
                                     std::chrono::milliseconds(kLineTimeoutMs)))
      return -1;
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  void Kill() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  HWND hwnd() const { return hwnd_; }
  DWORD tid() const { return tid_; }
  HWND edit() const { return edit_; }
  HWND button() const { return button_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  std::string buffer_;
  HWND hwnd_ = 0;
  DWORD tid_ = 0;
  HWND edit_ = 0;    // child 1001 of hwnd_
  HWND button_ = 0;  // child 7 of edit_
};

std::string EndpointOf(HWND h) {
  char name[32];
  snprintf(name, sizeof name, "window-%06x", h);
  return InstallationEndpointPath(name);
}

void MakeOld(const std::string& path) {
  timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(WindowEndpointTest, PeerProcessAnswersPostedAndSentMessages) {
  SetCrossProcessTimeout(2000);
  Peer peer;
  ASSERT_NE(peer.hwnd(), 0u);

  EXPECT_EQ(FindWindow(nullptr, kTitle), peer.hwnd());
  EXPECT_EQ(FindWindow("#32770", kTitle), peer.hwnd());
  EXPECT_EQ(FindWindow("Other", kTitle), 0u);
  EXPECT_TRUE(IsWindow(peer.hwnd()));
  char title[64];
  GetWindowText(peer.hwnd(), title, sizeof title);
  EXPECT_STREQ(title, kTitle);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(peer.hwnd(), &pid), peer.tid());
  EXPECT_EQ(pid, static_cast<DWORD>(peer.pid()));

  // A send returns the handler's result.
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_APP + 20, 40, 2), 42);
  EXPECT_EQ(peer.ReadLine(), "sum");

  // The peer's handler may send back to the waiting sender's window.
  HWND caller = CreateWindowWithHandler("Test", "Caller", 0, 0, 0,
                                        [](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
                                          return m == WM_APP + 23 ? static_cast<LRESULT>(w * 2) : 0;
                                        });
  ASSERT_TRUE(PublishWindow(caller));
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_APP + 22, 5, 0), 11);
  DestroyWindow(caller);

  // WM_COPYDATA carries its data over.
  COPYDATASTRUCT cds{7, 5, "hello"};
  ScopedParam p(&cds);
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_COPYDATA, 0, p.param()), 5);
  EXPECT_EQ(peer.ReadLine(), "copydata 7 hello");

  // A message whose parameter is a pointer token does not cross.
  ScopedParam text("changed");
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_SETTEXT, 0, text.param()), 0);
  GetWindowText(peer.hwnd(), title, sizeof title);
  EXPECT_STREQ(title, kTitle);

  // A second instance restores the first's window when it is minimised.
  ShowWindow(peer.hwnd(), SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(peer.hwnd()));
  ShowWindow(peer.hwnd(), SW_RESTORE);
  EXPECT_FALSE(IsIconic(peer.hwnd()));
  PostMessage(peer.hwnd(), WM_APP + 21, 0, 0);
  EXPECT_EQ(peer.ReadLine(), "normal");

  EXPECT_TRUE(PostThreadMessage(peer.tid(), WM_USER + 300, 1, 1));
  EXPECT_EQ(peer.ReadLine(), "thread 52c 1 1");

  SendMessage(HWND_BROADCAST, WM_NULL, 0, 0);
  EXPECT_EQ(peer.ReadLine(), "null");

  // The quit message is ignored without its check value in both parameters.
  EXPECT_TRUE(PostMessage(peer.hwnd(), WM_APP + 1, 0xC0002, 0xC0001));
  EXPECT_EQ(peer.ReadLine(), "ignored c0002 c0001");
  EXPECT_TRUE(PostMessage(peer.hwnd(), WM_APP + 1, 0xC0001, 0xC0001));
  EXPECT_EQ(peer.ReadLine(), "quit");
  EXPECT_EQ(peer.Wait(), 0);

  EXPECT_EQ(FindWindow(nullptr, kTitle), 0u);
  EXPECT_FALSE(PostMessage(peer.hwnd(), WM_APP + 1, 0xC0001, 0xC0001));
  struct stat st;
  EXPECT_NE(lstat(EndpointOf(peer.hwnd()).c_str(), &st), 0);
}

// The published window's endpoint answers for its children too, whether
// their handles came from its answers or from elsewhere.
TEST(WindowEndpointTest, PeerAnswersForEveryWindowOfItsTree) {
  SetCrossProcessTimeout(2000);
  Peer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  // Handed over from outside first: no answer has named them yet.
  EXPECT_TRUE(IsWindow(peer.button()));
  EXPECT_EQ(GetParent(peer.button()), peer.edit());
  EXPECT_EQ(GetParent(peer.edit()), peer.hwnd());
  EXPECT_EQ(GetParent(peer.hwnd()), 0u);

  EXPECT_EQ(GetDlgItem(peer.hwnd(), 1001), peer.edit());
  EXPECT_EQ(GetDlgItem(peer.hwnd(), 7), 0u);  // a grandchild is no item
  EXPECT_EQ(GetDlgItem(peer.edit(), 7), peer.button());
  EXPECT_EQ(GetDlgCtrlID(peer.edit()), 1001);
  EXPECT_EQ(FindWindowEx(peer.hwnd(), 0, "EDIT", nullptr), peer.edit());
  EXPECT_EQ(FindWindowEx(peer.hwnd(), 0, nullptr, "address"), peer.edit());
  EXPECT_EQ(FindWindowEx(peer.hwnd(), peer.edit(), nullptr, nullptr), 0u);
  EXPECT_EQ(FindWindowEx(peer.hwnd(), 0, "Button", nullptr), 0u);
  EXPECT_EQ(FindWindowEx(peer.edit(), 0, "Button", "go"), peer.button());
  char text[64];
  EXPECT_EQ(GetClassName(peer.button(), text, sizeof text), 6);
  EXPECT_STREQ(text, "Button");
  GetWindowText(peer.edit(), text, sizeof text);
  EXPECT_STREQ(text, "address");
  EXPECT_EQ(GetMenu(peer.hwnd()), 5u);
  EXPECT_EQ(GetMenu(peer.edit()), 0u);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(peer.edit(), GWL_STYLE)), WS_CHILD | WS_VISIBLE);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(peer.button(), GWL_STYLE)), WS_CHILD);
  EXPECT_EQ(GetWindowLong(peer.button(), GWL_ID), 7);
  // Messages still go only to the published window itself.
  EXPECT_FALSE(PostMessage(peer.edit(), WM_APP + 21, 0, 0));

  // A handle that is nobody's, and the tree once its process is gone.
  EXPECT_FALSE(IsWindow(peer.button() + 1000));
  peer.Kill();
  EXPECT_FALSE(IsWindow(peer.edit()));
  EXPECT_EQ(GetDlgItem(peer.hwnd(), 1001), 0u);
  EXPECT_EQ(GetParent(peer.button()), 0u);
}

std::string Str(const RECT& r) {
  return std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) +
         " " + std::to_string(r.bottom);
}

std::string RectOf(HWND h) {
  RECT r{};
  return GetWindowRect(h, &r) ? Str(r) : "none";
}

// Moving, ordering, showing and activating a window of another process run
// in that process, through the handlers it has for them.
TEST(WindowEndpointTest, PeerWindowIsPlacedByItsOwnProcess) {
  SetCrossProcessTimeout(2000);
  Peer peer("placement");
  const HWND h = peer.hwnd();
  ASSERT_NE(h, 0u);

  // The peer's position handler moves the window back onto the screen.
  EXPECT_TRUE(SetWindowPos(h, HWND_TOP, 10, -40, 300, 200, SWP_NOACTIVATE));
  EXPECT_EQ(peer.ReadLine(), "changing 10 -40 300 200");
  EXPECT_EQ(peer.ReadLine(), "move 10 0");
  EXPECT_EQ(peer.ReadLine(), "changed 10 0 300 200");
  EXPECT_EQ(RectOf(h), "10 0 310 200");
  EXPECT_EQ(RectOf(peer.edit()), "0 0 0 0");  // a child answers too

  EXPECT_TRUE(MoveWindow(h, 50, 60, 300, 200, TRUE));
  EXPECT_EQ(peer.ReadLine(), "move 50 60");
  EXPECT_EQ(RectOf(h), "50 60 350 260");

  // Ordering reaches the shared desktop; a hidden window stays inactive.
  EXPECT_TRUE(SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(peer.ReadLine(), "changing 50 60 300 200");
  EXPECT_EQ(peer.ReadLine(), "changed 50 60 300 200");
  EXPECT_TRUE(lumora::IsTopmost(h));
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_FALSE(SetForegroundWindow(h));

  HWND mine = CreateWindowEx(0, "Mine", "", WS_VISIBLE, 0, 0, 10, 10, 0, 0);
  ASSERT_TRUE(SetForegroundWindow(mine));
  ShowWindow(h, SW_SHOW);
  EXPECT_EQ(peer.ReadLine(), "changed 50 60 300 200");
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(SetForegroundWindow(peer.edit()));  // its top-level window rises
  EXPECT_EQ(peer.ReadLine(), "activate 1");
  EXPECT_EQ(GetForegroundWindow(), h);
  EXPECT_EQ(lumora::ZOrder().front(), h);

  struct {
    INT command;
    BOOL zoomed;
    BOOL iconic;
    BOOL visible;
  } const kStates[] = {
      {SW_SHOWMAXIMIZED, TRUE, FALSE, TRUE},
      {SW_MINIMIZE, FALSE, TRUE, TRUE},
      {SW_RESTORE, FALSE, FALSE, TRUE},
      {SW_HIDE, FALSE, FALSE, FALSE},
  };
  for (const auto& s : kStates) {
    SCOPED_TRACE(s.command);
    ShowWindow(h, s.command);
    EXPECT_EQ(IsZoomed(h), s.zoomed);
    EXPECT_EQ(IsIconic(h), s.iconic);
    EXPECT_EQ(IsWindowVisible(h), s.visible);
  }
  DestroyWindow(mine);

  // A stuck window is given up on within the bound; its rectangle is still
  // read, as that needs no handler.
  PostMessage(h, WM_APP + 24, 0, 0);
  while (true) {
    const std::string line = peer.ReadLine();
    ASSERT_NE(line, "");
    if (line == "hung") break;
  }
  SetCrossProcessTimeout(300);
  EXPECT_FALSE(SetWindowPos(h, HWND_TOP, 70, 80, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE));
  EXPECT_FALSE(MoveWindow(h, 70, 80, 300, 200, TRUE));
  EXPECT_NE(RectOf(h), "none");
  SetCrossProcessTimeout(2000);

  peer.Kill();
  EXPECT_FALSE(SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(RectOf(h), "none");
}

TEST(WindowEndpointTest, PeerOfAnotherUserIsRefused) {
  SetCrossProcessTimeout(2000);
  Peer peer("other-uid");  // its endpoints see every peer as another user
  ASSERT_NE(peer.hwnd(), 0u);
  EXPECT_FALSE(PostMessage(peer.hwnd(), WM_APP + 1, 0xC0001, 0xC0001));
  EXPECT_EQ(SendMessage(peer.hwnd(), WM_APP + 20, 1, 2), 0);
  EXPECT_FALSE(PostThreadMessage(peer.tid(), WM_USER + 300, 1, 1));
  EXPECT_EQ(FindWindow(nullptr, kTitle), 0u);
  EXPECT_FALSE(SetWindowPos(peer.hwnd(), HWND_TOP, 1, 2, 3, 4, SWP_NOACTIVATE));
  EXPECT_FALSE(MoveWindow(peer.hwnd(), 1, 2, 3, 4, TRUE));
  EXPECT_FALSE(SetForegroundWindow(peer.hwnd()));
  RECT r{};
  EXPECT_FALSE(GetWindowRect(peer.hwnd(), &r));
  EXPECT_EQ(peer.ReadLine(200), "");  // nothing reached its window
  // The refusing endpoint is alive, so it is not taken for a dead one.
  struct stat st;
  EXPECT_EQ(lstat(EndpointOf(peer.hwnd()).c_str(), &st), 0);
}

TEST(WindowEndpointTest, EndpointOfDeadProcessIsRemovedWhenFound) {
  SetCrossProcessTimeout(2000);
  Peer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  peer.Kill();  // leaves its endpoint behind
  const std::string dead = EndpointOf(peer.hwnd());
  struct stat st;
  ASSERT_EQ(lstat(dead.c_str(), &st), 0);
  MakeOld(dead);

  // A socket that nobody answers on yet but that was made just now stays,
  // even when it was made just before a second's turn and is looked at
  // just after it.
  timespec made{};
  for (clock_gettime(CLOCK_REALTIME, &made); made.tv_nsec < 900000000;
       clock_gettime(CLOCK_REALTIME, &made)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const std::string fresh = EndpointOf(0xABCDEF);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strncpy(addr.sun_path, fresh.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  while (time(nullptr) == made.tv_sec) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  EXPECT_EQ(FindWindow(nullptr, kTitle), 0u);
  EXPECT_NE(lstat(dead.c_str(), &st), 0);
  EXPECT_EQ(lstat(fresh.c_str(), &st), 0);
  EXPECT_FALSE(IsWindow(peer.hwnd()));
}

// Two installations under one runtime folder ($XDG_RUNTIME_DIR, as on a
// desktop login) share the desktop, each running its own indexer: a program
// finds by title only its own installation's window, however its root is
// written, while a handle that the desktop names still reaches its window.
TEST(WindowEndpointTest, TitleFindsOnlyTheInstallationsOwnWindow) {
  using testing::ScopedEnv;
  SetCrossProcessTimeout(2000);
  const std::string base = testing::TestRoot();
  const std::string first = base + "/first", second = base + "/second", link = base + "/link",
                    third = base + "/third";
  for (const std::string& root : {first, second, third}) ASSERT_TRUE(MakeDirs(root));
  ASSERT_EQ(0, symlink(first.c_str(), link.c_str()));
  ScopedEnv xdg("XDG_RUNTIME_DIR", base + "/xdg");
  std::optional<Peer> first_peer, second_peer;
  {
    lumora::testing::ScopedRoot root(first);
    first_peer.emplace();
  }
  {
    lumora::testing::ScopedRoot root(second);
    second_peer.emplace();
  }
  ASSERT_NE(0u, first_peer->hwnd());
  ASSERT_NE(0u, second_peer->hwnd());
  ASSERT_NE(first_peer->hwnd(), second_peer->hwnd());

  const struct {
    const std::string& root;
    HWND found;
  } kCases[] = {
      {first, first_peer->hwnd()},
      {second, second_peer->hwnd()},
      {link, first_peer->hwnd()},
      {third, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.root);
    lumora::testing::ScopedRoot root(c.root);
    EXPECT_EQ(c.found, FindWindow(nullptr, kTitle));
    EXPECT_EQ(c.found, FindWindow("#32770", kTitle));
    if (c.found != 0) {
      EXPECT_EQ(0u, FindWindowEx(0, c.found, nullptr, kTitle));
    }
  }

  lumora::testing::ScopedRoot root(first);
  EXPECT_EQ(SendMessage(second_peer->hwnd(), WM_APP + 20, 40, 2), 42);
  EXPECT_EQ(second_peer->ReadLine(), "sum");
  char title[64];
  GetWindowText(second_peer->hwnd(), title, sizeof title);
  EXPECT_STREQ(title, kTitle);
}

TEST(WindowEndpointTest, PublishOnlyTopLevelWindowsOfThisProcess) {
  HWND top = CreateWindowEx(0, "Top", "t", 0, 0, 0, 0, 0, 0, 0);
  HWND child = CreateWindowEx(0, "Static", "c", WS_CHILD, 0, 0, 0, 0, top, 1);
  EXPECT_FALSE(PublishWindow(child));
  EXPECT_FALSE(PublishWindow(0x123456));
  EXPECT_TRUE(PublishWindow(top));
  struct stat st;
  EXPECT_EQ(lstat(EndpointOf(top).c_str(), &st), 0);
  // This process's own windows are found without their endpoints.
  EXPECT_EQ(FindWindow("Top", nullptr), top);
  DestroyWindow(top);
  EXPECT_NE(lstat(EndpointOf(top).c_str(), &st), 0);
}

}  // namespace
}  // namespace lumora
