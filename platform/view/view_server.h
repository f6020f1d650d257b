// The window view: an HTTP listener of its own on 127.0.0.1 (the first free
// port from ViewOptions::first_port on) through which a person on this
// machine sees and uses the program's windows in a browser (pages in
// platform/view/window_pages.h, actions in window_actions.h).
//
// Safety, as for the search server: only loopback peers of this user are
// answered; the Host must be 127.0.0.1:PORT or localhost:PORT; the
// process's own fetching led here is refused (platform/net/own_fetch.h); a
// request a page makes from another site is refused (a person's navigation to a page
// is not); every action is a POST from our own origin (Sec-Fetch-Site
// same-origin, or none and our Origin) carrying a token that a page of
// ours was rendered with, and acts only on the windows that page drew (a
// press whose window has closed since is answered with its page, which
// says so); every page
// forbids framing by other sites, runs only our own script and escapes
// every text. As the search server does, one thread gathers every
// connection's request head, and its body, within a deadline from its
// accept, and only a whole request gets a serving thread (at most
// kMaxServing at once; more queue for one), so clients that connect and
// send slowly never keep the view from answering. What a client sends past
// a request the view refuses is let go by that thread too, after the
// answer, not by a serving thread.
//
// While a page is open a person watches (platform/windows/person.h): modal
// windows of this installation's processes wait. A page is open
//  - while a request of the person's is being answered;
//  - while a page's script holds the view's event stream (/present), which
//    a browser keeps open in a hidden tab whatever it does to the page's
//    timers; the stream is held apart from the serving threads
//    (held_streams.h), by a shared worker for all of a browser's pages
//    where there is one, and once the last closes the person has gone
//    kStreamEndMs later, unless a request or a stream came meanwhile, or
//    the page last loaded by a navigation has not opened its stream yet
//    (the next page of ours, which a browser asks for before it lets the
//    last one go; a stream carries the load number of the page that
//    opened it, so that one opened late by the page being left does not
//    count as the next page's);
//  - for page_read_ms after a page load the browser marks as a person's
//    navigation, while no stream has ended since: a page read without
//    script, or whose stream was refused;
//  - for presence_ms after any other request of the person's (a poll, a
//    press, a load a program or an older browser makes).
//
// While a page is open, a window that opens comes forward: an action that
// opens one is answered with that window's page, and a page's poll sends
// it there when one opens meanwhile; a window's page goes back to where
// the person was when the window closes.
//
// A window is taken up once a person's browser loads its page. The view
// records the windows it showed so in the installation's "view-taken" file
// of the runtime folder (the handles in decimal, one a line, the latest
// kMaxTakenUp), so that a window's own process learns of it too.
//
// A running view publishes its port in the installation's "view-port"
// file of the runtime folder ("<port> <pid>\n"), so that the search pages
// link to the port it took.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/export.h"
#include "platform/net/head_gatherer.h"
#include "platform/net/http_request.h"
#include "platform/net/tcp.h"
#include "platform/view/held_streams.h"
#include "platform/win_types.h"

namespace lumora::view {

constexpr uint16_t kDefaultViewPort = 7655;

struct ViewOptions {
  // 0 takes any free port.
  uint16_t first_port = kDefaultViewPort;
  // Ports tried: first_port .. first_port + ports_to_try - 1.
  int ports_to_try = 32;
  uint32_t presence_ms = 5000;
  // How long a page the person loaded keeps them there when no event
  // stream of it tells when it goes.
  uint32_t page_read_ms = 10 * 60 * 1000;
  // Where the peer's user is looked up; tests present another user.
  TcpTableSource tcp_table;
};

// What a request of the view may hold: its head, its body (a form), its
// header lines.
constexpr HeadLimits kViewLimits{16 * 1024, 64 * 1024, 64};

// The port of this installation's running view, else kDefaultViewPort.
PLATFORM_EXPORT uint16_t ViewPortForLinks();

// The port of this installation's running view; nullopt when none runs.
PLATFORM_EXPORT std::optional<uint16_t> RunningViewPort();

// The address of the running view's desktop page on `port`, marked with
// what is open now, so that a window opening after this call comes forward
// there as soon as the page is open.
PLATFORM_EXPORT std::string DesktopAwaitingNextWindow(uint16_t port);

// A person is on the way to this process's view (a page of the search
// server sends the browser there): the view counts as watched from now,
// for its presence time, so that a window opened for the person waits for
// them. False when this process serves no view.
PLATFORM_EXPORT bool ExpectPerson();

// How long after the last event stream ends the person has gone, unless a
// request or another stream comes meanwhile.
constexpr uint32_t kStreamEndMs = 1000;
// Event streams held at once; more are refused (503), and their pages count
// by their load and polls.
constexpr size_t kMaxHeldStreams = 32;

constexpr size_t kMaxTakenUp = 32;
// How long a window that opened for a person may wait for a page to take it
// up before its opener sees to it some other way.
constexpr uint32_t kTakeUpMs = 4000;
// While the person is still there, a page of theirs that is slow to come
// (a starved browser, a hidden tab whose timers are slowed) is waited for
// this long in all; a person who leaves ends the wait.
constexpr uint32_t kTakeUpWatchedMs = 30000;

// Waits until a page of a view takes `window` up, or the window is hidden or
// gone (someone has dealt with it), running the calling thread's messages
// meanwhile; false when `timeout_ms` of the platform clock passed first and
// the person has gone, or kTakeUpWatchedMs (at least `timeout_ms`) passed.
PLATFORM_EXPORT bool AwaitTakeUp(HWND window, uint32_t timeout_ms = kTakeUpMs);
// Records that a page showed `window`, as the view does when a person's
// browser loads the window's page.
PLATFORM_EXPORT void NoteTakenUp(HWND window);

class PLATFORM_EXPORT ViewServer {
 public:
  explicit ViewServer(ViewOptions options = {});
  ~ViewServer();
  ViewServer(const ViewServer&) = delete;
  ViewServer& operator=(const ViewServer&) = delete;

  // Listens and serves on threads of its own; false with *error when no
  // port could be bound.
  bool Start(std::string* error);
  void Stop();
  uint16_t port() const { return port_; }
  // A person is expected: watched from now, as when a page is fetched.
  void Expect();

 private:
  struct Reply {
    int status = 200;
    std::string type = "text/html";
    std::string body;
    std::string location;
    // The answer is an event stream, held open (HeldStreams).
    bool hold = false;
  };

  // Gathers request heads (platform/net/head_gatherer.h) until Stop.
  void AcceptLoop();
  // Reads what has arrived of a request; true once it is done waiting: its
  // head and the body it announces are whole, or never will be.
  bool ReadHead(WaitingHead& waiting);
  // Serves a whole head on a thread of its own, or queues it for one.
  void Ready(WaitingHead waiting);
  // Answers `waiting`, then what queued for a thread meanwhile.
  void ServeQueue(WaitingHead waiting);
  // Answers one request whose head and body (as gathered) are `bytes`.
  void Serve(TcpConnection conn, std::string bytes);
  Reply Route(const RequestHead& request, const std::string& body);
  // `query` may carry "k": what was open before the action that led here.
  // `own`: a person's load on our pages, not another site's or a frame's;
  // only such a page gets a form token and marks the person as watching.
  // `navigation`: the browser marks the load as a navigation.
  Reply Page(const std::string& path, const std::string& query, bool own, bool navigation);
  Reply Act(const RequestHead& request, const std::string& body);
  // The page's body rendered with `token`; nullopt for no such page.
  // `shown` as RenderWindow's (window_pages.h).
  std::optional<std::string> Render(const std::string& path, const std::string& token,
                                    std::vector<HWND>* shown = nullptr);
  // The poll's answer for the page at `page`, rendered with `digest` when
  // `known` was open: "go <page>" for a window opened since, "closed" for
  // a window page whose window has gone, "reload" or "same".
  std::string PollAnswer(const std::string& page, const std::string& digest,
                         const std::string& known);
  // What is open now, as a page records it (window_pages.h OpenThings).
  std::string KnownNow();
  // A form token for the page at `path`, kept among those of navigations
  // or among those of unmarked loads, each the latest kMaxTokens.
  std::string NewToken(const std::string& path, bool navigation);
  // Records what the page of `token` drew (RenderWindow's `shown`).
  void NoteShown(const std::string& token, std::vector<HWND> shown);
  // Moves `token`, which a press was just taken with, among the pressed
  // ones, so that no run of loads pushes out a page a person acts on.
  // REQUIRES: mu_ held.
  void KeepPressed(const std::string& token);
  // The person is there now, and for at least `for_ms` from now.
  void Seen(uint64_t for_ms);
  void Seen() { Seen(options_.presence_ms); }
  // The last event stream has ended (HeldStreams' thread).
  void StreamsEnded();
  // Lapses the person's presence once the time their last request or
  // stream gave them has passed, unless a request of theirs is being
  // answered or a stream is held (see the head of this file).
  void CheckPresence();
  // A request of the person's, from its arrival until it is answered: the
  // person is there meanwhile, however long the answer takes (a page of a
  // busy program's window, a press its program takes time over).
  class PersonAsking {
   public:
    explicit PersonAsking(ViewServer* server);
    ~PersonAsking();
    PersonAsking(const PersonAsking&) = delete;
    PersonAsking& operator=(const PersonAsking&) = delete;

   private:
    ViewServer* const server_;
  };

  const ViewOptions options_;
  std::optional<TcpListener> listener_;
  uint16_t port_ = 0;
  std::thread accept_thread_;
  // Made by the accept thread before it starts any serving thread; reset
  // once none serves.
  std::optional<HeadGatherer> gatherer_;
  std::atomic<bool> stop_{false};
  std::optional<HeldStreams> held_;  // made in Start, reset in Stop
  std::mutex presence_mu_;
  uint64_t present_until_ms_ = 0;  // guarded by presence_mu_
  // Navigations answered with a page: each page so loaded carries its
  // number, and its stream is opened with it; guarded by presence_mu_.
  uint64_t navigations_ = 0;
  // No stream has opened for the page last loaded by a navigation; guarded
  // by presence_mu_.
  bool load_unstreamed_ = false;
  std::atomic<bool> seen_{false};
  std::atomic<int> asking_{0};  // the person's requests being answered

  std::mutex mu_;
  std::condition_variable idle_cv_;
  int serving_ = 0;                // guarded by mu_
  std::deque<WaitingHead> ready_;  // whole heads waiting for a thread; guarded by mu_
  // What a page of ours was made with: its path and, for a window's page,
  // the windows it drew (sorted), which alone its presses may act on.
  struct PageMade {
    std::string path;
    std::vector<HWND> shown;
  };
  std::map<std::string, PageMade> tokens_;  // guarded by mu_
  // Each token of tokens_ in one of these, oldest first; guarded by mu_.
  // A token moves to pressed_tokens_ once a press is taken with it.
  std::deque<std::string> navigation_tokens_;
  std::deque<std::string> unmarked_tokens_;
  std::deque<std::string> pressed_tokens_;
};

}  // namespace lumora::view
