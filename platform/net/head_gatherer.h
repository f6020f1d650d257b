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
//
// A connection whose request the server refused comes back to the gatherer
// (Linger) once the reply is sent: its writing side is shut, and what the
// peer still sends is read and dropped until the peer closes, or for at
// most linger_ms and max_lingered bytes, then it is closed. Closing with
// bytes unread would reset the connection, and the reset can discard the
// reply before the peer reads it; lingering here, beside the waiting
// heads, holds no serving thread however slowly such peers send.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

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
    // How long, from Linger, a refused connection is read and dropped, and
    // at most how much. At most max_waiting linger at once; past that the
    // one lingering longest is closed at once.
    int linger_ms = 1000;
    size_t max_lingered = 64 * 1024;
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
  HeadGatherer(const HeadGatherer&) = delete;
  HeadGatherer& operator=(const HeadGatherer&) = delete;

  // Serves `listener` on the calling thread until `stop` is set; false when
  // waiting on the sockets failed. Connections still waiting or lingering
  // are closed when it returns.
  bool Run(TcpListener& listener, const std::atomic<bool>& stop);

  // Takes, from any thread, a connection whose reply has been sent in full
  // and whose request was refused with bytes possibly left unread; it
  // lingers as described above. Closed at once while Run is not running.
  void Linger(TcpConnection connection);

 private:
  struct Lingering {
    TcpConnection connection;
    std::chrono::steady_clock::time_point deadline;
    size_t dropped = 0;
  };

  // Reads and drops what has arrived on `lingering`; true once it is done
  // lingering (the peer closed, failed or sent max_lingered bytes).
  bool Drop(Lingering& lingering);

  Options options_;
  Handlers handlers_;

  std::mutex mu_;
  bool running_ = false;           // guarded by mu_
  std::vector<Lingering> handed_;  // handed to Linger, not yet polled; guarded by mu_
};

}  // namespace lumora
