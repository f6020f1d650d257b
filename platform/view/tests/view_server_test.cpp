// The window view against windows of this process: what its pages show,
// the messages a person's actions become, modal windows waiting while a
// view is open, and the requests it refuses.
#include "platform/view/view_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/controls/controls.h"
#include "platform/controls/dialog.h"
#include "platform/controls/edit_control.h"
#include "platform/controls/menu.h"
#include "platform/controls/message_box.h"
#include "platform/controls/notify_icon.h"
#include "platform/controls/property_sheet.h"
#include "platform/kernel/clock.h"
#include "platform/net/own_fetch.h"
#include "platform/net/tcp.h"
#include "platform/testing/test_root.h"
#include "platform/view/window_pages.h"
#include "platform/windows/message.h"
#include "platform/windows/person.h"
#include "platform/windows/window.h"

extern char** environ;

namespace lumora::view {
namespace {

using lumora::testing::Eventually;

// The whole reply to `request`; "" when the server closed without one.
std::string Exchange(uint16_t port, const std::string& request) {
  auto conn = TcpConnection::Connect("127.0.0.1", port, 5000);
  if (!conn) return "";
  conn->SetTimeouts(10000, 10000);
  conn->WriteAll(request);
  std::string reply;
  char buf[4096];
  for (;;) {
    const ssize_t n = conn->ReadSome(buf, sizeof buf);
    if (n <= 0) break;
    reply.append(buf, static_cast<size_t>(n));
  }
  return reply;
}

int Status(const std::string& reply) {
  return reply.size() > 12 ? std::stoi(reply.substr(9, 3)) : 0;
}

class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override { StartServer({}); }

  // By default a page stays open for the whole test.
  void StartServer(TcpTableSource table, uint32_t presence_ms = 600000) {
    ViewOptions options;
    options.first_port = 0;
    options.presence_ms = presence_ms;
    if (table) options.tcp_table = std::move(table);
    server_ = std::make_unique<ViewServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }

  std::string Get(const std::string& path) {
    return Exchange(server_->port(), "GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n\r\n");
  }

  // The token of the page at `path`.
  std::string Token(const std::string& path) {
    std::smatch m;
    const std::string page = Get(path);
    return std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")) ? m[1].str()
                                                                                      : "";
  }

  // A form posted from our own page, as a browser posts it.
  int Post(const std::string& token, HWND target, const std::string& fields,
           const std::string& headers = {}) {
    const std::string body =
        "t=" + token + "&w=" + std::to_string(target) + (fields.empty() ? "" : "&" + fields);
    const std::string h = headers.empty()
                              ? "Sec-Fetch-Site: same-origin\r\nOrigin: http://" + host_ + "\r\n"
                              : headers;
    return Status(
        Exchange(server_->port(), "POST /act HTTP/1.1\r\nHost: " + host_ + "\r\n" + h +
                                      "Content-Type: application/x-www-form-urlencoded\r\n"
                                      "Content-Length: " +
                                      std::to_string(body.size()) + "\r\n\r\n" + body));
  }

  std::string Page(HWND window) { return Get("/w/" + std::to_string(window)); }

  std::unique_ptr<ViewServer> server_;
  std::string host_;
};

// A dialog on a thread of its own that runs until it is ended.
class DialogThread {
 public:
  explicit DialogThread(std::function<INT()> run)
      : thread_([this, run] { result_.set_value(run()); }) {}
  ~DialogThread() { thread_.join(); }
  std::future<INT> result() { return result_.get_future(); }

 private:
  std::promise<INT> result_;
  std::thread thread_;
};

TEST(MnemonicHtml, MarksTheAccessKeyAndEscapesTheRest) {
  const struct {
    const char* text;
    const char* html;
    const char* key;
  } cases[] = {
      {"&To", "<u>T</u>o", "T"},
      {"Save && e&xit", "Save &amp; e<u>x</u>it", "x"},
      {"&&", "&amp;", ""},
      {"A&", "A&amp;", ""},
      {"&<b>", "<u>&lt;</u>b&gt;", "<"},
      {"&a&b", "<u>a</u>b", "a"},  // only the first mark is the key
      {"& x", " x", ""},
      {"plain \"text\"", "plain &quot;text&quot;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string key;
    EXPECT_EQ(MnemonicHtml(c.text, &key), c.html);
    EXPECT_EQ(key, c.key);
  }
}

// A dialog "Counter" on a thread of its own, whose one button counts its
// presses; it is cancelled when the test ends.
struct CounterDialog {
  CounterDialog()
      : ui([this] {
          DialogModel d(5, "Counter");
          d.AddControl(100, "Button", "&Press");
          d.OnCommandId(100, [this] { ++presses; });
          d.SetDefaultAnswer(std::nullopt);
          d.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
            dialog = d.hwnd();
            button = d.GetDlgItem(100);
            return TRUE;
          });
          return d.DoModal();
        }) {}
  ~CounterDialog() {
    if (Shown()) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  // Waits until the dialog is up.
  bool Shown() {
    return Eventually([&] { return button != 0; });
  }

  std::atomic<int> presses{0};
  std::atomic<HWND> dialog{0}, button{0};
  DialogThread ui;
};

// A dialog "Edits" on a thread of its own: fields 201 and 202, a button
// 203 "Go", an OK button (the default) and a Cancel button when asked for.
// It logs what its controls tell it: "change ID TEXT", "leave ID", "go"
// and "ok" (the texts of both fields then), "ok from none" for IDOK from
// no button.
struct EditsDialog {
  EditsDialog(bool ok_button, bool cancel_button)
      : ui([this, ok_button, cancel_button] {
          DialogModel d(6, "Edits");
          d.AddControl(201, "Edit");
          d.AddControl(202, "Edit", "kept");
          d.AddControl(203, "Button", "Go");
          if (ok_button) d.AddControl(IDOK, "Button", "OK", BS_DEFPUSHBUTTON);
          if (cancel_button) d.AddControl(IDCANCEL, "Button", "Cancel");
          d.SetDefaultAnswer(std::nullopt);
          d.OnMessage(WM_COMMAND, [&](WPARAM w, LPARAM l) -> LRESULT {
            const UINT id = LOWORD(w);
            const std::string texts = d.GetDlgItemText(201) + "|" + d.GetDlgItemText(202);
            if (HIWORD(w) == EN_CHANGE) Log("change " + std::to_string(id) + " " + texts);
            if (HIWORD(w) == EN_KILLFOCUS) Log("leave " + std::to_string(id));
            if (id == 203) Log("go " + texts);
            if (id == IDOK) Log(l == 0 ? "ok from none " + texts : "ok " + texts);
            if (id == IDCANCEL) d.EndDialog(IDCANCEL);
            return 0;
          });
          d.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
            dialog = d.hwnd();
            return TRUE;
          });
          return d.DoModal();
        }) {}
  ~EditsDialog() {
    if (Shown()) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
  }
  bool Shown() {
    return Eventually([&] { return dialog != 0; });
  }
  HWND Item(UINT id) { return GetDlgItem(dialog, static_cast<INT>(id)); }
  void Log(const std::string& line) {
    std::lock_guard<std::mutex> l(mu);
    log.push_back(line);
  }
  // The log's lines since the last call, once `count` have come or the
  // wait ended: long enough for a busy machine, short enough that a press
  // that never comes fails its test well within a minute.
  std::vector<std::string> Take(size_t count) {
    Eventually(
        [&] {
          std::lock_guard<std::mutex> l(mu);
          return log.size() >= count;
        },
        std::chrono::seconds(20));
    std::lock_guard<std::mutex> l(mu);
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }

  std::atomic<HWND> dialog{0};
  std::mutex mu;
  std::vector<std::string> log;  // guarded by mu
  DialogThread ui;
};

// A press of a window's page carries what the person typed in its fields
// and did not send: the view types each changed field in, in the page's
// order, before the press; a field shown as it is stays untouched. Enter
// presses the default button, else OK; a window with neither hears IDOK
// from no button unless it has a Cancel button.
TEST_F(ViewServerTest, APressTypesWhatThePageCarriesFirstThenPresses) {
  const std::string form = "application/x-www-form-urlencoded";
  const struct {
    const char* name;
    bool ok_button, cancel_button;
    std::string body;  // fields past the token; F1/F2 stand for the fields' handles
    std::string type;
    std::vector<std::string> log;
  } cases[] = {
      {"typed, then Go",
       true,
       false,
       "vF1=ann&oF1=&vF2=kept&oF2=kept&do=a%3Dclick%26w%3DGO",
       form,
       {"change 201 ann|kept", "leave 201", "go ann|kept"}},
      {"both typed, in the page's order",
       true,
       false,
       "vF2=bob&oF2=kept&vF1=ann&oF1=&do=a%3Dclick%26w%3DGO",
       form,
       {"change 202 |bob", "leave 202", "change 201 ann|bob", "leave 201", "go ann|bob"}},
      {"sent by the script, in UTF-8",
       true,
       false,
       "vF1=caf%C3%A9&oF1=&do=a%3Dclick%26w%3DGO",
       form + ";charset=UTF-8",
       {"change 201 caf\xE9|kept", "leave 201", "go caf\xE9|kept"}},
      {"Enter from a field's own press",
       true,
       false,
       "vF1=ann&oF1=&do=a%3Dtext%26w%3DF1%26k%3Denter",
       form,
       {"change 201 ann|kept", "leave 201", "ok ann|kept"}},
      {"Enter without script, after typing",
       true,
       false,
       "vF1=ann&oF1=&do=a%3Denter%26w%3DDIALOG",
       form,
       {"change 201 ann|kept", "leave 201", "ok ann|kept"}},
      {"Enter without a default or OK button",
       false,
       false,
       "vF1=ann&oF1=&do=a%3Denter%26w%3DDIALOG",
       form,
       {"change 201 ann|kept", "leave 201", "ok from none ann|kept"}},
      {"Enter where Cancel closes",
       false,
       true,
       "vF1=ann&oF1=&vF2=x&oF2=kept&do=a%3Denter%26w%3DDIALOG",
       form,
       {"change 201 ann|kept", "leave 201", "change 202 ann|x", "leave 202"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditsDialog edits(c.ok_button, c.cancel_button);
    ASSERT_TRUE(edits.Shown());
    std::string body = c.body;
    const std::pair<const char*, HWND> names[] = {{"F1", edits.Item(201)},
                                                  {"F2", edits.Item(202)},
                                                  {"GO", edits.Item(203)},
                                                  {"DIALOG", edits.dialog}};
    for (const auto& [name, hwnd] : names) {
      for (size_t at; (at = body.find(name)) != std::string::npos;) {
        body.replace(at, strlen(name), std::to_string(hwnd));
      }
    }
    body = "t=" + Token("/w/" + std::to_string(edits.dialog)) + "&" + body;
    const std::string reply =
        Exchange(server_->port(), "POST /act HTTP/1.1\r\nHost: " + host_ +
                                      "\r\nSec-Fetch-Site: same-origin\r\nContent-Type: " + c.type +
                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\n\r\n" + body);
    ASSERT_EQ(Status(reply), 303) << reply;
    ASSERT_EQ(edits.Take(c.log.size()), c.log);
  }

  // A field of another window travels with no press of this one.
  EditsDialog edits(true, false), other(true, false);
  ASSERT_TRUE(edits.Shown() && other.Shown());
  EXPECT_EQ(Post(Token("/w/" + std::to_string(edits.dialog)), edits.Item(203),
                 "a=click&v" + std::to_string(other.Item(201)) + "=x&o" +
                     std::to_string(other.Item(201)) + "="),
            403);
  EXPECT_EQ(edits.Take(0), std::vector<std::string>());
}

TEST_F(ViewServerTest, OnlyOurOwnPagesFormsFromOurOriginAndHostAct) {
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  std::atomic<int>& presses = counter.presses;
  const HWND dialog = counter.dialog, button = counter.button;
  const std::string token = Token("/w/" + std::to_string(dialog));
  const std::string desktop_token = Token("/");
  ASSERT_FALSE(token.empty());
  const std::string port = std::to_string(server_->port());
  const std::string ours = "Sec-Fetch-Site: same-origin\r\nOrigin: http://" + host_ + "\r\n";
  static const std::string kForm = "Content-Type: application/x-www-form-urlencoded\r\n";
  struct Case {
    const char* name;
    std::string host;
    std::string headers;
    std::string token;
    int status;
  };
  const Case cases[] = {
      {"our page", host_, ours, token, 303},
      {"localhost", "localhost:" + port,
       "Sec-Fetch-Site: same-origin\r\nOrigin: http://localhost:" + port + "\r\n", token, 303},
      {"no fetch metadata, our origin", host_, "Origin: http://" + host_ + "\r\n", token, 303},
      {"cross-site", host_, "Sec-Fetch-Site: cross-site\r\nOrigin: http://evil.example\r\n", token,
       403},
      {"same site, other port", host_,
       "Sec-Fetch-Site: same-site\r\nOrigin: http://127.0.0.1:1\r\n", token, 403},
      {"same-origin said, foreign origin", host_,
       "Sec-Fetch-Site: same-origin\r\nOrigin: http://evil.example\r\n", token, 403},
      {"foreign referer", host_, ours + "Referer: http://evil.example/x\r\n", token, 403},
      {"no metadata, no origin", host_, "", token, 403},
      {"no token", host_, ours, "", 403},
      {"made-up token", host_, ours, std::string(32, 'a'), 403},
      {"the desktop's token", host_, ours, desktop_token, 403},
      {"foreign host", "evil.example:" + port, ours, token, 403},
      {"no host", "", ours, token, 403},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string body = "t=" + c.token + "&w=" + std::to_string(button) + "&a=click";
    const std::string request =
        "POST /act HTTP/1.1\r\n" + (c.host.empty() ? "" : "Host: " + c.host + "\r\n") + c.headers +
        kForm + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    const std::string reply = Exchange(server_->port(), request);
    // Each case counts on the presses of those before it.
    ASSERT_EQ(Status(reply), c.status) << reply;
    if (c.status == 303) ++expected;
    ASSERT_TRUE(Eventually([&] { return presses == expected; }));
  }
  // A page fetched by another site's script, and an action fetched.
  EXPECT_EQ(Status(Exchange(server_->port(), "GET / HTTP/1.1\r\nHost: " + host_ +
                                                 "\r\nSec-Fetch-Site: cross-site\r\n"
                                                 "Sec-Fetch-Mode: no-cors\r\n\r\n")),
            403);
  // Any one mark of another site is enough: a sandboxed page's Origin, a
  // foreign Referer, without a word of Sec-Fetch-Site.
  for (const char* mark : {"Origin: null\r\n", "Referer: http://evil.example/\r\n"}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(Status(Exchange(server_->port(), "GET / HTTP/1.1\r\nHost: " + host_ + "\r\n" + mark +
                                                   "Sec-Fetch-Mode: cors\r\n\r\n")),
              403);
  }
  EXPECT_EQ(Status(Get("/act?t=" + token + "&w=" + std::to_string(button) + "&a=click")), 405);
  EXPECT_EQ(presses, expected);

  // The pages forbid foreign framing and scripts.
  const std::string page = Get("/");
  EXPECT_NE(page.find("frame-ancestors 'self'"), std::string::npos);
  EXPECT_NE(page.find("script-src 'self'"), std::string::npos);
}

// Actions from another site in heads of every length, and with two Host
// lines: none acts. Heads past the limit are refused unread (431), even
// where the line that tells another site's request lies across it.
TEST_F(ViewServerTest, NoHostileHeadActsWhateverItsLength) {
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  std::atomic<int>& presses = counter.presses;
  const HWND dialog = counter.dialog, button = counter.button;
  const std::string token = Token("/w/" + std::to_string(dialog));
  ASSERT_FALSE(token.empty());
  const std::string body = "t=" + token + "&w=" + std::to_string(button) + "&a=click";
  const std::string request = "POST /act HTTP/1.1\r\n";
  const std::string host = "Host: " + host_ + "\r\n";
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n";
  const std::string site = "Sec-Fetch-Site: cross-site\r\n";
  // A head of `total` bytes whose Sec-Fetch-Site line starts at `site_at`.
  auto padded = [&](size_t total, size_t site_at) {
    std::string head = request + host + form + "X-Pad: ";
    head += std::string(site_at - head.size() - 2, 'p') + "\r\n" + site;
    if (head.size() + 2 < total) {
      head += "X-More: " + std::string(total - head.size() - 12, 'm') + "\r\n";
    }
    return head + "\r\n" + body;
  };
  auto last = [&](size_t total) { return padded(total, total - 2 - site.size()); };
  const std::string ours = "Sec-Fetch-Site: same-origin\r\nOrigin: http://" + host_ + "\r\n";
  struct Case {
    const char* name;
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"8,191 bytes", last(8191), 403},
      {"8,192 bytes", last(8192), 403},
      {"8,193 bytes", last(8193), 403},
      {"20,000 bytes, Sec-Fetch-Site across the limit", padded(20000, kViewLimits.max_head - 12),
       431},
      {"foreign second Host",
       request + host + "Host: evil.example\r\n" + ours + form + "\r\n" + body, 400},
      {"our Host twice", request + host + host + ours + form + "\r\n" + body, 400},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string reply = Exchange(server_->port(), c.request);
    EXPECT_EQ(Status(reply), c.status) << reply.substr(0, 200);
    EXPECT_EQ(presses, 0);
  }
  // A person's press on our page acts.
  ASSERT_EQ(Post(token, button, "a=click"), 303);
  EXPECT_TRUE(Eventually([&] { return presses == 1; }));
}

// Every socket of the kernel's table as another user's.
std::string TableOfAnotherUser(bool v6) {
  std::istringstream in(KernelTcpTable(v6));
  std::string line, out;
  bool header = true;
  while (std::getline(in, line)) {
    if (header) {
      out += line + "\n";
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string x; fields >> x;) f.push_back(x);
    if (f.size() > 7) f[7] = std::to_string(getuid() + 1);
    for (const std::string& x : f) out += x + " ";
    out += "\n";
  }
  return out;
}

TEST_F(ViewServerTest, AnotherUsersConnectionIsClosedUnanswered) {
  server_.reset();
  StartServer(TableOfAnotherUser);
  EXPECT_EQ(Get("/"), "");
  EXPECT_FALSE(PersonWatching());
}

// Clients that connect and send nothing, or a byte, hold no serving thread:
// more of them than the view has threads leave its own pages answered.
TEST_F(ViewServerTest, SlowClientsDoNotKeepThePagesFromBeingServed) {
  constexpr int kSlow = 40;
  std::vector<TcpConnection> slow;
  for (int i = 0; i < kSlow; ++i) {
    auto conn = TcpConnection::Connect("127.0.0.1", server_->port(), 5000);
    ASSERT_TRUE(conn.has_value());
    if (i % 2 == 1) {
      ASSERT_TRUE(conn->WriteAll("G"));
    }
    slow.push_back(std::move(*conn));
  }
  for (const char* path : {"/", "/view.css"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Status(Get(path)), 200);
  }
}

// Clients that each send what `first` gives them, then a byte every half
// second until the object goes.
class TricklingClients {
 public:
  TricklingClients(uint16_t port, int count, const std::function<std::string(int)>& first) {
    for (int i = 0; i < count; ++i) {
      auto conn = TcpConnection::Connect("127.0.0.1", port, 5000);
      EXPECT_TRUE(conn.has_value()) << i;
      if (!conn) break;
      EXPECT_TRUE(conn->WriteAll(first(i))) << i;
      clients_.push_back(std::move(*conn));
    }
    thread_ = std::thread([this] {
      while (sending_) {
        for (TcpConnection& conn : clients_) conn.WriteAll("a");
        // The clients' pace, not a wait for the server.
        for (int t = 0; t < 5 && sending_; ++t) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    });
  }
  ~TricklingClients() { Stop(); }
  void Stop() {
    sending_ = false;
    if (thread_.joinable()) thread_.join();
  }
  // REQUIRES: Stop() has been called.
  std::vector<TcpConnection>& clients() { return clients_; }

 private:
  std::vector<TcpConnection> clients_;
  std::atomic<bool> sending_{true};
  std::thread thread_;
};

// Clients that send their form's body a byte at a time hold no serving
// thread either: with 300 of them trickling, a page is answered while each
// of them still waits for its body's deadline (the time it takes is
// measured in bench/).
TEST_F(ViewServerTest, SlowBodiesDoNotKeepThePagesFromBeingServed) {
  const std::string head = "POST /act HTTP/1.1\r\nHost: " + host_ +
                           "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: 1000\r\n\r\nt=";
  TricklingClients slow(server_->port(), 300, [&](int) { return head; });
  const std::string page = Get("/");
  slow.Stop();
  // Every slow client is still waiting: the page did not wait for their
  // deadline.
  size_t answered = 0;
  for (TcpConnection& conn : slow.clients()) {
    char buf[64];
    if (conn.ReadAvailable(buf, sizeof buf) >= 0) ++answered;
  }
  EXPECT_EQ(Status(page), 200);
  EXPECT_EQ(answered, 0u);
}

// What a client sends past a request the view refuses (a malformed head, a
// form over the size limit) is let go without a serving thread: with 300
// such clients trickling on past their answers, far more than the view has
// threads, a page is answered at once. The bound here is generous; the
// goal of a second is measured in bench/.
TEST_F(ViewServerTest, RefusedClientsTricklingOnDoNotKeepThePagesFromBeingServed) {
  const std::string refused[] = {
      "GET / HTTP/1.1\r\nHost : " + host_ + "\r\n\r\n",
      "POST /act HTTP/1.1\r\nHost: " + host_ +
          "\r\nContent-Type: application/x-www-form-urlencoded\r\n"
          "Content-Length: " +
          std::to_string(kViewLimits.max_body + 1) + "\r\n\r\nt=",
  };
  TricklingClients slow(server_->port(), 300, [&](int i) { return refused[i % 2]; });
  const auto begin = std::chrono::steady_clock::now();
  const std::string page = Get("/");
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(Status(page), 200);
  EXPECT_LT(took, std::chrono::seconds(5));
}

// A refused client gets its whole answer and the end of the stream at once,
// and may go on sending for a while without the connection being reset,
// which could cost a client its answer before it reads it.
TEST_F(ViewServerTest, ARefusedClientsAnswerEndsAndItsFurtherBytesAreLetGo) {
  auto conn = TcpConnection::Connect("127.0.0.1", server_->port(), 5000);
  ASSERT_TRUE(conn.has_value());
  conn->SetTimeouts(10000, 10000);
  ASSERT_TRUE(conn->WriteAll("GET / HTTP/1.1\r\nHost : " + host_ + "\r\n\r\n"));
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = conn->ReadSome(buf, sizeof buf)) > 0;) {
    reply.append(buf, static_cast<size_t>(n));
  }
  EXPECT_EQ(Status(reply), 400);
  EXPECT_NE(reply.find("\r\n\r\nBad request\n"), std::string::npos) << reply;
  // Sent at once after the end, so well within the time it is let go for:
  // the view takes it (the kernel acknowledges it) rather than resetting.
  ASSERT_TRUE(conn->WriteAll(std::string(1000, 'x')));
  int error = 0;
  ASSERT_TRUE(Eventually([&] {
    socklen_t size = sizeof error;
    if (getsockopt(conn->fd(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      return true;
    }
    int unacknowledged = 0;
    return ioctl(conn->fd(), SIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
  }));
  EXPECT_EQ(error, 0) << strerror(error);
}

// A window that closes while its page is being made is shown closed: a
// window made and destroyed again and again while its page is loaded
// gives each load its page or "Closed", and the server keeps serving.
TEST_F(ViewServerTest, AWindowClosingWhileItsPageIsMadeShowsClosed) {
  std::atomic<HWND> latest{0};
  std::atomic<bool> stop{false};
  std::thread ui([&] {
    while (!stop) {
      const HWND h = CreateWindowWithHandler("Blinker", "Blinker", WS_VISIBLE, 0, 0, nullptr);
      latest = h;
      std::this_thread::sleep_for(std::chrono::microseconds(h % 200));
      DestroyWindow(h);
    }
  });
  int shown = 0, closed = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    const std::string reply = Page(latest);
    const int status = Status(reply);
    if (status != 200 && status != 404) {
      ADD_FAILURE() << reply;  // not a return: the window thread is joined below
      break;
    }
    if (reply.find("<h1>Blinker</h1>") != std::string::npos) {
      ++shown;
    } else if (reply.find("<h1>Closed</h1>") != std::string::npos ||
               reply.find("No such page") != std::string::npos) {
      ++closed;
    } else {
      ADD_FAILURE() << reply;
    }
  }
  stop = true;
  ui.join();
  EXPECT_GT(shown + closed, 0);
  EXPECT_EQ(Status(Get("/")), 200);
}

// A press is judged by the windows its page drew when it was made: when
// the window closes between the page and the press, the press is answered
// with the page, which shows it closed, never refused; a control the page
// did not draw stays refused however the windows change.
TEST_F(ViewServerTest, APressOnAWindowClosedSinceItsPageWasMadeShowsItClosed) {
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  CounterDialog other;
  ASSERT_TRUE(other.Shown());
  const std::string path = "/w/" + std::to_string(counter.dialog);
  const std::string token = Token(path);
  ASSERT_FALSE(token.empty());
  ASSERT_EQ(Post(token, other.button, "a=click"), 403);

  PostMessage(counter.dialog, WM_COMMAND, IDCANCEL, 0);
  ASSERT_TRUE(Eventually([&] { return !IsWindow(counter.dialog); }, std::chrono::seconds(10)));
  const std::string body = "t=" + token + "&do=a%3Dclick%26w%3D" + std::to_string(counter.button);
  const std::string reply = Exchange(
      server_->port(), "POST /act HTTP/1.1\r\nHost: " + host_ +
                           "\r\nSec-Fetch-Site: same-origin\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n\r\n" + body);
  ASSERT_EQ(Status(reply), 303) << reply;
  EXPECT_NE(reply.find("\r\nLocation: " + path + "\r\n"), std::string::npos) << reply;
  const std::string page = Get(path);
  EXPECT_EQ(Status(page), 404);
  EXPECT_NE(page.find("<h1>Closed</h1>"), std::string::npos) << page;
  EXPECT_EQ(counter.presses, 0);
  EXPECT_EQ(Post(token, other.button, "a=click"), 403);
  EXPECT_EQ(other.presses, 0);
}

// The person whose press is being answered is there however long its
// program takes over it, past the presence time: a program that saw the
// person gone meanwhile would close the windows they are looking at. Once
// nothing of theirs comes, the person goes.
TEST_F(ViewServerTest, APersonWaitingForAPressesAnswerStaysWatching) {
  server_.reset();
  StartServer({}, 200);
  std::atomic<HWND> dialog{0}, button{0};
  std::atomic<int> looks{0}, gone{0};
  std::atomic<bool> worked{false};
  DialogThread ui([&] {
    DialogModel d(5, "Slow");
    d.AddControl(100, "Button", "&Work");
    // Works three presence times, well within the press's settling wait,
    // looking meanwhile whether the person is there. Timed by the clock,
    // not by a count of sleeps, which a busy machine stretches.
    d.OnCommandId(100, [&] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
      while (std::chrono::steady_clock::now() < end) {
        ++looks;
        if (!PersonWatching()) ++gone;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      worked = true;
    });
    d.SetDefaultAnswer(std::nullopt);
    d.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      dialog = d.hwnd();
      button = d.GetDlgItem(100);
      return TRUE;
    });
    return d.DoModal();
  });
  ASSERT_TRUE(Eventually([&] { return button != 0; }));
  const std::string token = Token("/w/" + std::to_string(dialog));
  ASSERT_FALSE(token.empty());
  ASSERT_TRUE(PersonWatching());
  ASSERT_EQ(Post(token, button, "a=click"), 303);
  EXPECT_TRUE(worked);
  EXPECT_GT(looks, 0);
  EXPECT_EQ(gone, 0);
  EXPECT_TRUE(Eventually([] { return !PersonWatching(); }, std::chrono::seconds(10)));
  PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
}

// The view on a clock that moves only by hand, with the usual presence
// time: a page's polls stop for as long as a test says.
class ViewPresenceTest : public ViewServerTest {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    StartServer({}, 5000);
  }
  void TearDown() override {
    server_.reset();
    SetClock(nullptr);
  }

  // Opens the view's event stream with `headers` as a page's script does,
  // for the page of load number `load`; the connection while the view
  // holds it, else none, with the answer's status in *status.
  std::optional<TcpConnection> Stream(
      int* status, const std::string& headers = "Sec-Fetch-Site: same-origin\r\n",
      const std::string& load = "") {
    *status = 0;
    auto conn = TcpConnection::Connect("127.0.0.1", server_->port(), 5000);
    if (!conn) return std::nullopt;
    conn->SetTimeouts(10000, 10000);
    conn->WriteAll("GET /present?n=" + load + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + headers +
                   "\r\n");
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && conn->ReadSome(&c, 1) == 1) head += c;
    *status = Status(head);
    if (*status != 200) return std::nullopt;
    return conn;
  }

  std::optional<TcpConnection> PageStream(const std::string& load, int* status) {
    return Stream(status, "Sec-Fetch-Site: same-origin\r\n", load);
  }

  // Loads the desktop's page as a person's navigation; the load number the
  // page carries, "" for none.
  std::string Navigate() {
    const std::string reply = Exchange(server_->port(), "GET / HTTP/1.1\r\nHost: " + host_ +
                                                            "\r\nSec-Fetch-Mode: navigate\r\n"
                                                            "Sec-Fetch-Site: same-origin\r\n\r\n");
    EXPECT_EQ(Status(reply), 200);
    const size_t at = reply.find("data-load=\"");
    if (at == std::string::npos) return "";
    const size_t from = at + std::strlen("data-load=\"");
    return reply.substr(from, reply.find('"', from) - from);
  }

  // Has the view look at the person's presence: its request gatherer looks
  // on each turn, and a request it refuses says nothing of the person.
  void LookAtPresence() {
    ASSERT_EQ(Status(Exchange(server_->port(), "GET / HTTP/1.1\r\nHost: elsewhere\r\n\r\n")), 403);
  }

  ManualClock clock_;
};

// A page in a tab whose timers the browser throttles (or on a machine too
// busy to run them) makes no request for a minute while its event stream
// stays open: the person is there, the dialog waits and keeps their
// typing. Leaving for another of our pages keeps them, even when the
// page being left opens its stream late, after the next page was asked
// for; once the last stream ends and nothing comes, they go within a
// second or two and the dialog takes its usual answer.
TEST_F(ViewPresenceTest, AHeldStreamKeepsThePersonWhateverTheGapsBetweenPolls) {
  ASSERT_EQ(Status(Get("/")), 200);
  std::atomic<HWND> dialog{0}, edit{0};
  std::promise<INT> result;
  std::future<INT> answer = result.get_future();
  std::thread ui([&] {
    DialogModel d(7, "Reply");
    d.AddControl(100, "Edit");
    d.AddControl(IDOK, "Button", "&Send");
    d.SetDefaultAnswer(IDCANCEL);
    d.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      edit = d.GetDlgItem(100);
      dialog = d.hwnd();
      return TRUE;
    });
    result.set_value(d.DoModal());
  });
  // Ends the dialog, however the test ends.
  struct Join {
    std::thread& ui;
    std::atomic<HWND>& dialog;
    ~Join() {
      if (dialog != 0) PostMessage(dialog, WM_COMMAND, IDCANCEL, 0);
      ui.join();
    }
  } join{ui, dialog};
  ASSERT_TRUE(Eventually([&] { return dialog != 0; }));
  ASSERT_EQ(Post(Token("/w/" + std::to_string(dialog)), edit, "a=text&v=Dear+Ann"), 303);
  int status = 0;
  std::optional<TcpConnection> stream = Stream(&status);
  EXPECT_EQ(status, 200);

  auto still_there = [&] {
    char typed[64] = "";
    GetWindowText(edit, typed, sizeof typed);
    EXPECT_TRUE(PersonWatching());
    EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    EXPECT_STREQ(typed, "Dear Ann");
  };
  for (int second = 0; second < 60; ++second) {
    clock_.Advance(1000);
    LookAtPresence();
  }
  still_there();

  // The person goes on to another page of ours: the browser asks for it
  // before it lets the first one go, and its stream comes late.
  auto let_go = [&](std::optional<TcpConnection>& page_stream) {
    page_stream.reset();
    for (int step = 0; step < 30; ++step) {
      clock_.Advance(100);
      LookAtPresence();
    }
  };
  const std::string first = Navigate();
  ASSERT_FALSE(first.empty());
  let_go(stream);
  still_there();
  // Before that page's stream opens, the person presses on: the next page
  // is asked for, then the page being left opens its stream, late, and
  // lets it go.
  const std::string second = Navigate();
  ASSERT_NE(second, first);
  std::optional<TcpConnection> late = PageStream(first, &status);
  EXPECT_EQ(status, 200);
  let_go(late);
  still_there();
  std::optional<TcpConnection> next = PageStream(second, &status);
  EXPECT_EQ(status, 200);
  for (int second = 0; second < 60; ++second) {
    clock_.Advance(1000);
    LookAtPresence();
  }
  still_there();

  next.reset();  // the tab is closed
  uint64_t waited_ms = 0;
  ASSERT_TRUE(Eventually([&] {
    LookAtPresence();
    if (!PersonWatching()) return true;
    clock_.Advance(10);
    waited_ms += 10;
    return false;
  }));
  EXPECT_GE(waited_ms, kStreamEndMs);
  EXPECT_LE(waited_ms, 2 * kStreamEndMs);
  EXPECT_EQ(answer.get(), IDCANCEL);
}

// A window opened for a person whose page is slow to come (a starved
// browser, a hidden tab's slowed timers) waits for it while the person's
// stream is held, well past kTakeUpMs; once the person has gone, the wait
// ends and the window's opener sees to it some other way.
TEST_F(ViewPresenceTest, AWindowOpenedForAPersonStillThereWaitsForItsPage) {
  int status = 0;
  std::optional<TcpConnection> stream = Stream(&status);
  ASSERT_EQ(status, 200);
  auto await_in_thread = [](std::atomic<HWND>* window, std::promise<bool>* taken) {
    return std::thread([window, taken] {
      const HWND h = CreateWindowWithHandler("Form", "Form", WS_VISIBLE, 0, 0, nullptr);
      *window = h;
      taken->set_value(AwaitTakeUp(h));
      DestroyWindow(h);
    });
  };
  auto advance = [&](uint32_t ms) {
    for (uint32_t step = 0; step < ms; step += 500) {
      clock_.Advance(500);
      LookAtPresence();
    }
  };

  std::atomic<HWND> slow{0};
  std::promise<bool> slow_taken;
  std::future<bool> slow_result = slow_taken.get_future();
  std::thread first = await_in_thread(&slow, &slow_taken);
  ASSERT_TRUE(Eventually([&] { return slow != 0; }));
  advance(3 * kTakeUpMs);
  EXPECT_EQ(slow_result.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  EXPECT_EQ(Status(Exchange(server_->port(), "GET /w/" + std::to_string(slow) +
                                                 " HTTP/1.1\r\nHost: " + host_ +
                                                 "\r\nSec-Fetch-Mode: navigate\r\n"
                                                 "Sec-Fetch-Site: same-origin\r\n\r\n")),
            200);
  // The waiting thread looks again as the clock moves.
  auto settled = [&](std::future<bool>& result) {
    return Eventually([&] {
      clock_.Advance(100);
      return result.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready;
    });
  };
  ASSERT_TRUE(settled(slow_result));
  EXPECT_TRUE(slow_result.get());
  first.join();

  std::atomic<HWND> left{0};
  std::promise<bool> left_taken;
  std::future<bool> left_result = left_taken.get_future();
  std::thread second = await_in_thread(&left, &left_taken);
  ASSERT_TRUE(Eventually([&] { return left != 0; }));
  stream.reset();  // the tab is closed
  ASSERT_TRUE(Eventually([&] {
    advance(500);
    return !PersonWatching();
  }));
  advance(kTakeUpMs);
  ASSERT_TRUE(settled(left_result));
  EXPECT_FALSE(left_result.get());
  second.join();
}

// The streams are held apart from the threads that serve pages, at most
// kMaxHeldStreams of them, and only for our own pages.
TEST_F(ViewPresenceTest, HeldStreamsTakeNoServingThreadAndAreCapped) {
  std::vector<TcpConnection> held;
  int status = 0;
  for (size_t i = 0; i < kMaxHeldStreams; ++i) {
    std::optional<TcpConnection> stream = Stream(&status);
    ASSERT_EQ(status, 200) << i;
    held.push_back(std::move(*stream));
  }
  EXPECT_EQ(Status(Get("/")), 200);
  EXPECT_FALSE(Stream(&status));
  EXPECT_EQ(status, 503);
  held.pop_back();
  EXPECT_TRUE(Eventually([&] { return Stream(&status).has_value(); }));

  held.clear();
  const struct {
    const char* what;
    std::string headers;
  } refused[] = {
      {"another site's page", "Sec-Fetch-Site: cross-site\r\n"},
      {"a page of the same site", "Sec-Fetch-Site: same-site\r\n"},
      {"another site by its Origin", "Origin: http://example.org\r\n"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.what);
    EXPECT_FALSE(Stream(&status, r.headers));
    EXPECT_EQ(status, 403);
  }
  const std::string foreign_host =
      Exchange(server_->port(), "GET /present HTTP/1.1\r\nHost: example.org\r\n\r\n");
  EXPECT_EQ(Status(foreign_host), 403);
}

// A window's page after the window closed says so, and is marked closed so
// that its script goes back where the person was at once, not at its first
// poll; an open window's page is not.
TEST_F(ViewServerTest, AClosedWindowsPageIsMarkedClosed) {
  const HWND h = CreateWindowWithHandler("Shut", "Shut", WS_VISIBLE, 0, 0, nullptr);
  const std::regex marked("<body[^>]* data-closed[ >]");
  const std::string open = Page(h);
  EXPECT_EQ(Status(open), 200);
  EXPECT_FALSE(std::regex_search(open, marked)) << open;
  DestroyWindow(h);
  const std::string closed = Page(h);
  EXPECT_EQ(Status(closed), 404);
  EXPECT_NE(closed.find("<h1>Closed</h1>"), std::string::npos) << closed;
  EXPECT_TRUE(std::regex_search(closed, marked)) << closed;
}

// A page loaded by another site's navigation or into a frame shows, but
// holds no form token and marks no person as watching: any number of them
// leave the person's own page acting.
TEST_F(ViewServerTest, OtherSitesAndFramesLoadPagesWithoutTokensOrPresence) {
  server_.reset();
  StartServer({});
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  std::atomic<int>& presses = counter.presses;
  const HWND dialog = counter.dialog, button = counter.button;
  const std::string path = "/w/" + std::to_string(dialog);
  static const struct {
    const char* name;
    const char* headers;
  } kLoads[] = {
      {"another site's navigation",
       "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n"},
      {"a sibling site's navigation",
       "Sec-Fetch-Site: same-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n"},
      {"a frame",
       "Sec-Fetch-Site: cross-site\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: iframe\r\n"},
      {"a frame of our own page",
       "Sec-Fetch-Site: same-origin\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: iframe\r\n"},
  };
  auto load = [&](const char* headers) {
    return Exchange(server_->port(),
                    "GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + headers + "\r\n");
  };
  for (const auto& c : kLoads) {
    SCOPED_TRACE(c.name);
    const std::string page = load(c.headers);
    EXPECT_EQ(Status(page), 200);
    EXPECT_NE(page.find("Counter"), std::string::npos);
    EXPECT_FALSE(std::regex_search(page, std::regex("name=\"t\" value=\"[0-9a-f]+\"")));
  }
  EXPECT_FALSE(PersonWatching());

  const std::string token = Token(path);
  ASSERT_FALSE(token.empty());
  EXPECT_TRUE(PersonWatching());
  // More loads than the view keeps tokens.
  for (int i = 0; i < 300; ++i) load(kLoads[i % 4].headers);
  ASSERT_EQ(Post(token, button, "a=click"), 303);
  EXPECT_TRUE(Eventually([&] { return presses == 1; }));
}

// This program's own fetching led here (an engine's redirect, through a
// proxy of this machine) is refused, and loads that carry no browser's
// marks (a program's, an old browser's) keep tokens of their own: any
// number of them leave the person's page acting.
TEST_F(ViewServerTest, OwnFetchesAreRefusedAndUnmarkedLoadsLeaveThePersonsTokenActing) {
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  const std::string path = "/w/" + std::to_string(counter.dialog);
  auto load = [&](const std::string& headers) {
    return Exchange(server_->port(),
                    "GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + headers + "\r\n");
  };
  auto token_of = [](const std::string& page) {
    std::smatch m;
    return std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")) ? m[1].str()
                                                                                      : "";
  };
  const std::string own = std::string(kOwnFetchHeader) + ": " + OwnFetchMark() + "\r\n";
  const std::string reply = load(own);
  EXPECT_EQ(Status(reply), 403);
  EXPECT_EQ(reply.find("Counter"), std::string::npos);
  EXPECT_EQ(Status(load(std::string(kOwnFetchHeader) + ": " + std::string(32, '0') + "\r\n")), 200)
      << "another mark is no fetch of ours";

  const std::string person = token_of(
      load("Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n"));
  ASSERT_FALSE(person.empty());
  std::string unmarked;
  for (int i = 0; i < 300; ++i) unmarked = token_of(load(""));
  ASSERT_FALSE(unmarked.empty());
  ASSERT_EQ(Post(person, counter.button, "a=click"), 303);
  ASSERT_EQ(Post(unmarked, counter.button, "a=click"), 303);
  EXPECT_TRUE(Eventually([&] { return counter.presses == 2; }));
}

// A page a person has pressed on keeps acting however many pages are
// loaded after it, of either kind.
TEST_F(ViewServerTest, ATokenAPersonPressedWithOutlastsAnyNumberOfLoads) {
  CounterDialog counter;
  ASSERT_TRUE(counter.Shown());
  const std::string path = "/w/" + std::to_string(counter.dialog);
  auto load = [&](const std::string& headers) {
    return Exchange(server_->port(),
                    "GET " + path + " HTTP/1.1\r\nHost: " + host_ + "\r\n" + headers + "\r\n");
  };
  const std::string navigation =
      "Sec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\nSec-Fetch-Dest: document\r\n";
  std::smatch m;
  const std::string page = load(navigation);
  ASSERT_TRUE(std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")));
  const std::string person = m[1].str();
  ASSERT_EQ(Post(person, counter.button, "a=click"), 303);
  // More loads of each kind than the view keeps tokens of that kind.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(Status(load(i % 2 ? navigation : "")), 200);
  ASSERT_EQ(Post(person, counter.button, "a=click"), 303);
  EXPECT_TRUE(Eventually([&] { return counter.presses == 2; }));
}

TEST_F(ViewServerTest, MessageBoxWaitsForThePersonOnlyWhileAViewIsOpen) {
  // No page was opened: the default answer at once.
  server_.reset();
  EXPECT_EQ(MessageBox(0, "Delete?", "Ask", MB_YESNO), IDYES);

  StartServer({});
  ASSERT_EQ(Status(Get("/")), 200);
  ASSERT_TRUE(PersonWatching());
  std::future<INT> answer = std::async(std::launch::async, [] {
    return MessageBox(0, "Delete <all>?", "Ask", MB_YESNO | MB_ICONQUESTION);
  });
  HWND box = 0;
  ASSERT_TRUE(Eventually([&] {
    box = FindWindow("#32770", "Ask");
    return box != 0;
  }));
  const std::string page = Page(box);
  EXPECT_NE(page.find("Delete &lt;all&gt;?"), std::string::npos) << page;
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")));
  EXPECT_EQ(Post(m[1].str(), GetDlgItem(box, IDNO), "a=click"), 303);
  EXPECT_EQ(answer.get(), IDNO);

  // The view closes while a box waits: its default answer.
  std::future<INT> second = std::async(std::launch::async, [] {
    return MessageBox(0, "Retry?", "Again", MB_RETRYCANCEL | MB_DEFBUTTON2);
  });
  ASSERT_TRUE(Eventually([&] { return FindWindow("#32770", "Again") != 0; }));
  server_.reset();
  EXPECT_EQ(second.get(), IDCANCEL);
}

TEST_F(ViewServerTest, TrayMenuOpensOnTheDesktopAndAChoiceReachesTheOwner) {
  constexpr UINT kTrayMessage = WM_APP + 3;
  std::atomic<HWND> owner{0};
  std::atomic<UINT> chosen{0};
  std::thread ui([&] {
    HWND h = CreateWindowWithHandler("TrayOwner", "Tray owner", 0, 0, 0,
                                     [&](HWND hwnd, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                       if (m == kTrayMessage && l == WM_RBUTTONUP) {
                                         Menu menu;
                                         menu.AppendMenu(MF_STRING, 10, "&Options...");
                                         menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
                                         menu.AppendMenu(MF_STRING | MF_GRAYED, 11, "E&xit");
                                         menu.TrackPopupMenu(TPM_LEFTBUTTON, 0, 0, hwnd);
                                         return 0;
                                       }
                                       if (m == WM_COMMAND) {
                                         chosen = LOWORD(w);
                                         PostQuitMessage(0);
                                       }
                                       return DefWindowProc(hwnd, m, w, l);
                                     });
    NOTIFYICONDATA icon;
    icon.hWnd = h;
    icon.uID = 7;
    icon.uFlags = NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = kTrayMessage;
    snprintf(icon.szTip, sizeof icon.szTip, "Tip <b>");
    Shell_NotifyIcon(NIM_ADD, &icon);
    owner = h;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    Shell_NotifyIcon(NIM_DELETE, &icon);
    DestroyWindow(h);
  });
  ASSERT_TRUE(Eventually([&] { return owner != 0; }));
  const std::string desktop = Get("/");
  EXPECT_NE(desktop.find("Tip &lt;b&gt;"), std::string::npos) << desktop;
  std::string token = Token("/");
  EXPECT_EQ(Post(token, owner, "a=tray&i=7&m=menu"), 303);
  std::string page;
  ASSERT_TRUE(Eventually([&] {
    page = Get("/");
    return page.find("data-menu=") != std::string::npos;
  }));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(page, m, std::regex("data-menu=\"([0-9]+)\"")));
  const std::string serial = m[1].str();
  // The greyed item is shown greyed and cannot be chosen.
  EXPECT_TRUE(
      std::regex_search(page, std::regex("class=\"item greyed\"[^>]*>.*?<button[^>]* disabled>E"
                                         "<u>x</u>it</button>")))
      << page;
  // A chosen item's marked letter is its access key.
  EXPECT_NE(page.find("accesskey=\"O\"><u>O</u>ptions...</button>"), std::string::npos) << page;
  token = Token("/");
  EXPECT_EQ(Post(token, owner, "a=menu&s=" + serial + "&i=11"), 400);
  EXPECT_EQ(Post(token, owner, "a=menu&s=" + serial + "&i=10"), 303);
  ui.join();
  EXPECT_EQ(chosen, 10u);
}

class RecordingPage : public PropertyPageModel {
 public:
  using PropertyPageModel::PropertyPageModel;
  BOOL OnApply() override {
    ++applied;
    return PropertyPageModel::OnApply();
  }
  std::vector<std::pair<UINT, WORD>> commands;  // owned by the sheet's thread
  std::atomic<int> applied{0};
  std::atomic<int> command_count{0};

 protected:
  BOOL OnCommand(WPARAM w, LPARAM l) override {
    commands.emplace_back(LOWORD(w), HIWORD(w));
    ++command_count;
    return PropertyPageModel::OnCommand(w, l);
  }
};

TEST_F(ViewServerTest, SheetPagesRenderAndActionsReachThePagesAsTheirControlsMessages) {
  ASSERT_EQ(Status(Get("/")), 200);  // a view is open before the sheet
  RecordingPage first(1, "First");
  first.AddControl(201, "Edit");
  first.AddControl(202, "Button", "&Show", BS_AUTOCHECKBOX);
  first.AddControl(203, "ComboBox");
  first.AddControl(204, "Edit");
  constexpr DWORD kReadOnlyLines = 0x0800 | 0x0004;  // ES_READONLY | ES_MULTILINE
  first.AddControl(205, "Edit", "one\n<two>", kReadOnlyLines);
  RecordingPage second(2, "Second");
  second.AddControl(301, "ListBox");
  std::atomic<HWND> sheet_window{0};
  DialogThread ui([&] {
    PropertySheetModel sheet("Sheet <one>");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    first.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      first.AddItem(203, "red");
      first.AddItem(203, "green");
      lumora::SetEditTextLimit(first.GetDlgItem(204), 3);
      sheet_window = GetParent(first.hwnd());
      return TRUE;
    });
    second.OnMessage(WM_INITDIALOG, [&](WPARAM, LPARAM) {
      second.AddItem(301, "alpha");
      second.AddItem(301, "beta");
      return TRUE;
    });
    return sheet.DoModal();
  });
  ASSERT_TRUE(Eventually([&] { return sheet_window != 0; }));
  const HWND sheet = sheet_window;
  std::string page = Page(sheet);
  EXPECT_NE(page.find("Sheet &lt;one&gt;"), std::string::npos);
  EXPECT_NE(page.find("aria-current=\"page\">First</button>"), std::string::npos) << page;
  EXPECT_NE(page.find(">Second</button>"), std::string::npos);
  EXPECT_EQ(page.find("alpha"), std::string::npos);  // the second page is not shown yet

  std::smatch m;
  auto token = [&] {
    page = Page(sheet);
    return std::regex_search(page, m, std::regex("name=\"t\" value=\"([0-9a-f]+)\"")) ? m[1].str()
                                                                                      : "";
  };
  EXPECT_EQ(Post(token(), first.GetDlgItem(201), "a=text&v=hi+%3Cthere%3E"), 303);
  EXPECT_EQ(Post(token(), first.GetDlgItem(202), "a=click"), 303);
  EXPECT_EQ(Post(token(), first.GetDlgItem(203), "a=pick&i=1"), 303);
  EXPECT_EQ(Post(token(), first.GetDlgItem(203), "a=pick&i=2"), 400);
  ASSERT_TRUE(Eventually([&] { return first.command_count == 4; }));
  EXPECT_EQ(first.commands,
            (std::vector<std::pair<UINT, WORD>>{
                {201, EN_CHANGE}, {201, EN_KILLFOCUS}, {202, BN_CLICKED}, {203, CBN_SELCHANGE}}));
  EXPECT_EQ(first.IsDlgButtonChecked(202), 1);
  EXPECT_EQ(first.Selection(203), 1);
  page = Page(sheet);
  EXPECT_NE(page.find("value=\"hi &lt;there&gt;\""), std::string::npos) << page;
  EXPECT_TRUE(
      std::regex_search(page, std::regex("<input type=\"checkbox\" id=\"(c[0-9]+)\" data-send "
                                         "data-do=\"a=click&amp;w=[0-9]+\" checked "
                                         "accesskey=\"S\"><label for=\"\\1\"><u>S</u>how</label>")))
      << page;
  EXPECT_NE(page.find("<select name=\"i" + std::to_string(first.GetDlgItem(203)) + "\""),
            std::string::npos);
  // A read-only text of lines is shown whole and cannot be changed.
  EXPECT_TRUE(std::regex_search(
      page, std::regex("<textarea name=\"v[0-9]+\" id=\"c[0-9]+\" rows=\"[0-9]+\"[^>]* readonly>"
                       "\none\n&lt;two&gt;</textarea>")))
      << page;
  EXPECT_EQ(Post(token(), first.GetDlgItem(205), "a=text&v=x"), 400);
  // An edit's limit: the browser is told, and a longer text is cut to it.
  EXPECT_NE(page.find("maxlength=\"3\""), std::string::npos) << page;
  EXPECT_EQ(Post(token(), first.GetDlgItem(204), "a=text&v=12345"), 303);
  ASSERT_TRUE(Eventually([&] { return first.command_count == 6; }));
  EXPECT_EQ(first.GetDlgItemText(204), "123");

  // The tab goes to the sheet, which shows the second page.
  EXPECT_EQ(Post(token(), GetDlgItem(sheet, kSheetTabControl), "a=tab&i=1"), 303);
  ASSERT_TRUE(Eventually([&] { return Page(sheet).find("alpha") != std::string::npos; }));
  // Hidden now: a page made now does not draw it.
  EXPECT_EQ(Post(token(), first.GetDlgItem(201), "a=text&v=x"), 403);
  EXPECT_EQ(Post(token(), second.GetDlgItem(301), "a=pick&i=1"), 303);
  ASSERT_TRUE(Eventually([&] { return second.command_count == 1; }));
  EXPECT_EQ(second.commands, (std::vector<std::pair<UINT, WORD>>{{301, LBN_SELCHANGE}}));

  EXPECT_EQ(Post(token(), GetDlgItem(sheet, IDOK), "a=click"), 303);
  EXPECT_EQ(ui.result().get(), IDOK);
  EXPECT_EQ(first.applied, 1);
  EXPECT_EQ(second.applied, 1);
}

// tests/window_peer.cpp with `root` as its installation; its window's
// handle, or 0. SIGKILLed when it goes.
class Peer {
 public:
  explicit Peer(const std::string& root) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      if (strncmp(*e, "LUMORA_ROOT=", 12) != 0) env.push_back(*e);
    }
    env.push_back("LUMORA_ROOT=" + root);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string path = lumora::testing::BinDir() + "/window_peer";
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string line;
    char c;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    close(fds[0]);
    hwnd_ = static_cast<HWND>(strtoul(line.c_str(), nullptr, 10));
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  HWND hwnd() const { return hwnd_; }

 private:
  pid_t pid_ = 0;
  HWND hwnd_ = 0;
};

TEST_F(ViewServerTest, DesktopListsWindowsOfOtherProcessesOfThisInstallationOnly) {
  // Both peers publish into one runtime folder; only one runs on our root.
  const std::string runtime = lumora::testing::TestRoot() + "/xdg";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  {
    Peer ours(lumora::testing::TestRoot());
    Peer other(lumora::testing::TestRoot() + "/other");
    ASSERT_NE(ours.hwnd(), 0u);
    ASSERT_NE(other.hwnd(), 0u);
    // Hidden, a window is not listed; shown, it is, if it is ours.
    EXPECT_EQ(Get("/").find("data-hwnd=\"" + std::to_string(ours.hwnd())), std::string::npos);
    ShowWindow(ours.hwnd(), SW_SHOW);
    ShowWindow(other.hwnd(), SW_SHOW);
    const std::string desktop = Get("/");
    EXPECT_NE(desktop.find("\" data-hwnd=\"" + std::to_string(ours.hwnd())), std::string::npos)
        << desktop;
    EXPECT_EQ(desktop.find("data-hwnd=\"" + std::to_string(other.hwnd())), std::string::npos);
    EXPECT_EQ(Status(Page(ours.hwnd())), 200);
    EXPECT_EQ(Status(Page(other.hwnd())), 404);
  }
  unsetenv("XDG_RUNTIME_DIR");
}

// view_peer (view/tests/view_peer.cpp) on this test's root, its output read
// line by line. SIGKILLed when it goes.
class DialogPeer {
 public:
  DialogPeer() {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string path = lumora::testing::BinDir() + "/view_peer";
    char* argv[] = {path.data(), nullptr};
    if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    fd_ = fds[0];
    hwnd_ = static_cast<HWND>(strtoul(Line().c_str(), nullptr, 10));
  }
  ~DialogPeer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }
  HWND hwnd() const { return hwnd_; }

  // The next line, "" when none comes within 20 s.
  std::string Line() {
    std::string line;
    char c;
    pollfd p{fd_, POLLIN, 0};
    while (poll(&p, 1, 20000) > 0 && read(fd_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // Reads up to the line that starts with `prefix`; that line, or "".
  std::string LineStarting(const std::string& prefix) {
    for (std::string line = Line(); !line.empty(); line = Line()) {
      if (line.compare(0, prefix.size(), prefix) == 0) return line;
    }
    return "";
  }

 private:
  pid_t pid_ = 0;
  int fd_ = -1;
  HWND hwnd_ = 0;
};

TEST_F(ViewServerTest, AnotherProcesssDialogRendersAndItsControlsGetThePersonsInput) {
  ASSERT_EQ(Status(Get("/")), 200);  // a person watches
  DialogPeer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  const HWND dialog = peer.hwnd();
  std::string page = Page(dialog);
  ASSERT_EQ(Status(page), 200) << page;
  EXPECT_NE(page.find("<h1>Peer settings</h1>"), std::string::npos) << page;
  // The static before the edit names it.
  EXPECT_NE(page.find("<label class=\"text\" for=\"c" + std::to_string(GetDlgItem(dialog, 11)) +
                      "\">Name:</label>"),
            std::string::npos)
      << page;
  // The check list's lines are check boxes named by their text.
  EXPECT_TRUE(std::regex_search(page, std::regex("data-check=\"1\" checked><label[^>]*>alpha<")));
  EXPECT_TRUE(std::regex_search(page, std::regex("data-check=\"0\"><label[^>]*>beta<")));
  EXPECT_TRUE(std::regex_search(
      page, std::regex("<input type=\"checkbox\" id=\"(c[0-9]+)\" "
                       "data-send data-do=\"[^\"]*\" accesskey=\"N\"><label for=\"\\1\">"
                       "<u>N</u>otify</label>")))
      << page;
  EXPECT_NE(page.find(">green</option>"), std::string::npos);

  const HWND edit = GetDlgItem(dialog, 11), check = GetDlgItem(dialog, 12),
             list = GetDlgItem(dialog, 13), combo = GetDlgItem(dialog, 14);
  ASSERT_NE(edit, 0u);
  std::string token = Token("/w/" + std::to_string(dialog));
  EXPECT_EQ(Post(token, edit, "a=text&v=hello"), 303);
  EXPECT_EQ(peer.LineStarting("command 11"), "command 11 " + std::to_string(EN_CHANGE));
  EXPECT_EQ(Post(token, check, "a=click"), 303);
  EXPECT_EQ(peer.LineStarting("command 12"), "command 12 " + std::to_string(BN_CLICKED));
  EXPECT_EQ(Post(token, list, "a=check&i=1"), 303);
  EXPECT_EQ(peer.LineStarting("command 13 " + std::to_string(CLBN_CHKCHANGE)),
            "command 13 " + std::to_string(CLBN_CHKCHANGE));
  EXPECT_EQ(Post(token, combo, "a=pick&i=2"), 400);
  EXPECT_EQ(Post(token, combo, "a=pick&i=1"), 303);
  EXPECT_EQ(peer.LineStarting("command 14"), "command 14 " + std::to_string(CBN_SELCHANGE));
  page = Page(dialog);
  EXPECT_NE(page.find("value=\"hello\""), std::string::npos) << page;
  EXPECT_TRUE(std::regex_search(page, std::regex("type=\"checkbox\"[^>]* checked[^>]*><label "
                                                 "for=\"c[0-9]+\"><u>N</u>otify</label>")));

  // Its message box waits for the person, who answers it here.
  EXPECT_EQ(Post(token, GetDlgItem(dialog, 15), "a=click"), 303);
  HWND box = 0;
  ASSERT_TRUE(Eventually([&] {
    box = FindWindow("#32770", "Peer question");
    return box != 0;
  }));
  EXPECT_NE(Get("/").find("data-hwnd=\"" + std::to_string(box) + "\""), std::string::npos);
  page = Page(box);
  EXPECT_NE(page.find("Really?"), std::string::npos) << page;
  EXPECT_EQ(Post(Token("/w/" + std::to_string(box)), GetDlgItem(box, IDNO), "a=click"), 303);
  EXPECT_EQ(peer.LineStarting("answer"), "answer " + std::to_string(IDNO));

  // A control of another window is not this page's to use.
  EXPECT_EQ(Post(Token("/w/" + std::to_string(box)), edit, "a=text&v=x"), 403);

  EXPECT_EQ(Post(Token("/w/" + std::to_string(dialog)), GetDlgItem(dialog, IDOK), "a=click"), 303);
  EXPECT_EQ(peer.LineStarting("ok"), "ok hello 1 1 1");
}

TEST_F(ViewServerTest, AnotherProcesssTypedComboDropDownListAndItsTreeTakeThePersonsInput) {
  ASSERT_EQ(Status(Get("/")), 200);  // a person watches
  DialogPeer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  const HWND dialog = peer.hwnd();
  const HWND typed = GetDlgItem(dialog, 16), drop = GetDlgItem(dialog, 17);
  ASSERT_NE(drop, 0u);
  std::string page = Page(dialog);
  // The typed combo is a field with its lines as choices; only the
  // drop-down list has a face to open.
  const std::string field = "c" + std::to_string(typed);
  const std::string hwnd = std::to_string(typed);
  EXPECT_NE(page.find("<input type=\"text\" name=\"v" + hwnd + "\" id=\"" + field +
                      "\" value=\"\" list=\"" + field +
                      "-list\" data-edit data-enter data-do=\"a=text&amp;w=" + hwnd +
                      "\"><datalist id=\"" + field +
                      "-list\"><option value=\"old words\"></datalist><input type=\"hidden\" "
                      "name=\"o" +
                      hwnd + "\" value=\"\">"),
            std::string::npos)
      << page;
  EXPECT_EQ(std::regex_search(page, std::regex("class=\"drop\"[^]*class=\"drop\"")), false) << page;
  EXPECT_NE(page.find("class=\"drop\""), std::string::npos) << page;

  const std::string token = Token("/w/" + std::to_string(dialog));
  struct Refused {
    HWND target;
    const char* body;
  };
  for (const Refused& r : {Refused{typed, "a=drop"}, Refused{GetDlgItem(dialog, 11), "a=drop"},
                           Refused{drop, "a=text&v=x"}}) {
    SCOPED_TRACE(r.body);
    EXPECT_EQ(Post(token, r.target, r.body), 400);
  }
  EXPECT_EQ(Post(token, typed, "a=text&v=new+words"), 303);
  EXPECT_EQ(peer.LineStarting("command 16"), "command 16 " + std::to_string(CBN_EDITCHANGE));

  // The face opens the peer's pop-up, which the page shows below the
  // combo box: its tree's items in tree order, one a line.
  EXPECT_EQ(Post(token, drop, "a=drop"), 303);
  EXPECT_EQ(peer.LineStarting("popup"), "popup");
  HWND tree = 0;
  ASSERT_TRUE(Eventually([&] {
    page = Page(dialog);
    tree = GetDlgItem(FindWindowEx(drop, 0, nullptr, nullptr), 18);
    return tree != 0 && page.find(">south<") != std::string::npos;
  })) << page;
  EXPECT_TRUE(std::regex_search(
      page,
      std::regex("data-row=\"0\">.*>north<.*data-row=\"1\">.*>east<.*data-row=\"2\">.*>south<")))
      << page;
  const std::string tree_token = Token("/w/" + std::to_string(dialog));
  EXPECT_EQ(Post(tree_token, tree, "a=tree&i=3&p=label"), 400);
  EXPECT_EQ(Post(tree_token, tree, "a=tree&i=1&p=label"), 303);
  EXPECT_EQ(peer.LineStarting("tree"), "tree east");

  EXPECT_EQ(Post(tree_token, GetDlgItem(dialog, IDOK), "a=click"), 303);
  EXPECT_EQ(peer.LineStarting("typed"), "typed new words");
}

TEST_F(ViewServerTest, AnotherProcesssMessageBoxTakesItsDefaultWhenTheViewCloses) {
  ASSERT_EQ(Status(Get("/")), 200);
  DialogPeer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  EXPECT_EQ(
      Post(Token("/w/" + std::to_string(peer.hwnd())), GetDlgItem(peer.hwnd(), 15), "a=click"),
      303);
  ASSERT_TRUE(Eventually([&] { return FindWindow("#32770", "Peer question") != 0; }));
  server_.reset();
  EXPECT_EQ(peer.LineStarting("answer"), "answer " + std::to_string(IDYES));
}

// Another process's menu, watched from this view, opens here as a window of
// its own: a button per item, grey ones disabled, a sub-menu's items after
// its text; a click chooses, and the window goes with the menu.
TEST_F(ViewServerTest, AnotherProcesssMenuOpensAsAWindowWhoseButtonsChoose) {
  ASSERT_EQ(Status(Get("/")), 200);  // a person watches
  DialogPeer peer;
  ASSERT_NE(peer.hwnd(), 0u);
  for (const char* item : {"Open", "Dismiss"}) {
    SCOPED_TRACE(item);
    EXPECT_EQ(
        Post(Token("/w/" + std::to_string(peer.hwnd())), GetDlgItem(peer.hwnd(), 19), "a=click"),
        303);
    HWND menu = 0;
    ASSERT_TRUE(Eventually([&] {
      menu = FindWindow("#32768", "Menu");
      return menu != 0;
    }));
    const std::string page = Page(menu);
    EXPECT_TRUE(std::regex_search(
        page,
        std::regex(
            "<button[^>]*><u>O</u>pen</button>.*<button[^>]* disabled[^>]*>Gr<u>e</u>y</button>"
            ".*More.*<button[^>]*><u>D</u>eep</button>.*<button[^>]*>Dismiss</button>")))
        << page;
    const HWND button = FindWindowEx(menu, 0, "Button", item[0] == 'O' ? "&Open" : item);
    ASSERT_NE(button, 0u);
    EXPECT_EQ(Post(Token("/w/" + std::to_string(menu)), button, "a=click"), 303);
    EXPECT_EQ(peer.LineStarting("chose"), item[0] == 'O' ? "chose 101" : "chose 0");
    EXPECT_TRUE(Eventually([] { return FindWindow("#32768", "Menu") == 0; }));
  }
}

}  // namespace
}  // namespace lumora::view
