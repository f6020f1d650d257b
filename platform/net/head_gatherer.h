// Gathering request heads on one thread, for the local HTTP servers: the
// thread accepts connections and reads what each has sent, all at once,
// each within a deadline from its accept; only a connection that is done
// sending its head is handed on to be served. Clients that connect and
// send slowly (or nothing) so never hold the threads that serve requests,
// and a server keeps answering while they wait.
//
// At most `max_waiting` connections wait at once, counting those handed on
// that still queue for a thread (Handlers::queued); further connections wait
// in the listener's backlog. A connection whose head is not done by its
// deadline is closed without a reply (after Handlers::expired).
//
// What a head is, when one is done and how it is answered belong to the
// server: the gatherer only reads (through Handlers::read), waits and
// hands on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "platform/export.h"
#include "platform/net/tcp.h"

namespace lumora {

// A connection whose request head is still arriving, or is done.
struct WaitingHead {
  TcpConnection connection;
  std::string head;  // what the peer has sent so far
  std::chrono::steady_clock::time_point deadline;
};

class PLATFORM_EXPORT HeadGatherer {
 public:
  struct Options {
    // How long a head may take to arrive, from its connection's accept.
    int head_timeout_ms = 3000;
    // How many connections may wait for their head or for a thread.
    size_t max_waiting = 128;
    // The longest single wait, so that a stop is seen quickly.
    int slice_ms = 200;
  };

  struct Handlers {
    // A connection just accepted; false closes it unread (a peer the
    // server does not answer).
    std::function<bool(TcpConnection& connection)> admit;
    // Reads what has arrived on a connection that polled readable, without
    // waiting (TcpConnection::ReadAvailable), into `waiting.head`. True once
    // the connection is done waiting: its head is whole or will never be
    // (too long, the peer finished, a failure).
    std::function<bool(WaitingHead& waiting)> read;
    // A connection done waiting: the server's to answer, queue or close.
    std::function<void(WaitingHead waiting)> done;
    // Optional: a connection whose head did not arrive by its deadline,
    // closed right after.
    std::function<void(WaitingHead& waiting)> expired;
    // Optional: how many connections handed on still queue for a thread.
    std::function<size_t()> queued;
    // Optional: called on each turn of the loop (at least every slice_ms).
    std::function<void()> tick;
  };

  HeadGatherer(Options options, Handlers handlers)
      : options_(options), handlers_(std::move(handlers)) {}

  // Serves `listener` on the calling thread until `stop` is set; false when
  // waiting on the sockets failed. Connections still waiting are closed when
  // it returns.
  bool Run(TcpListener& listener, const std::atomic<bool>& stop);

 private:
  Options options_;
  Handlers handlers_;
};

}  // namespace lumora
