// The event streams (text/event-stream) that the view's pages hold open
// while they are open in a tab, visible or not: a browser keeps such a
// connection in a hidden tab, where it slows the page's timers, and closes
// it when the tab closes or the page is left. They are watched on a thread
// of their own, apart from the threads that answer requests and from the
// request-head gatherer, so that no number of open pages takes a slot a
// search or a page needs.
//
// At most max_held streams are held; Hold refuses past that. A stream ends
// when its peer closes or shuts down its sending side (POLLRDHUP, POLLHUP,
// a read of 0), fails, sends more than a request would, or fails to take a
// keep-alive comment (sent every keep_alive_ms, so that a peer that vanished
// without a word is found by the failed write).
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/net/tcp.h"

namespace lumora::view {

class HeldStreams {
 public:
  struct Options {
    size_t max_held = 32;
    int keep_alive_ms = 15000;
    // The longest single wait, so that a stop is seen quickly.
    int slice_ms = 200;
    // What a held peer may send (and is dropped) before it is let go.
    size_t max_dropped = 4096;
  };

  // `ended(left)` is called on the holding thread when streams end, with
  // how many will still be held, before held() drops; never once the
  // destructor has begun.
  HeldStreams(Options options, std::function<void(size_t left)> ended);
  // Closes every stream held.
  ~HeldStreams();
  HeldStreams(const HeldStreams&) = delete;
  HeldStreams& operator=(const HeldStreams&) = delete;

  // Sends `head` (an answer's head and first bytes) on `connection` and
  // holds it; false, with `connection` left to the caller, when max_held
  // are held already; true, with `connection` taken, otherwise (a failed
  // send ends the stream as a close would).
  bool Hold(TcpConnection& connection, std::string_view head);

  // How many streams are held now.
  size_t held() const { return held_.load(); }

 private:
  void Run();

  const Options options_;
  const std::function<void(size_t)> ended_;
  // Streams counted, held or on their way to the holding thread.
  std::atomic<size_t> held_{0};
  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<TcpConnection> handed_;  // not yet watched; guarded by mu_
  std::thread thread_;
};

}  // namespace lumora::view
