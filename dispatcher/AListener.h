// AListener: the local HTTP server's listening socket, its listener thread
// and the connection threads.
//
// Start binds 127.0.0.1 before it returns: from the configured port
// upwards, the first port that is not in use (EADDRINUSE); the bound port
// goes into the settings, so links and GetPort carry it. The listener
// accepts only peers at 127.0.0.1 that are this user (the kernel's TCP
// table); others are closed at once.
//
// Request heads are gathered by the listener thread itself
// (platform/net/head_gatherer.h), all connections at once, each within the
// `RequestHeadTimeout` setting from
// its accept; a connection whose head is not whole by then is closed
// without a reply. Only a connection with its whole head (or with
// kMaxRequestHead bytes of a head that has not ended, which its connection
// thread refuses unparsed) gets a connection thread, so clients that send
// slowly never hold the threads that serve requests. At most kMaxConnections connection threads
// live at once (ready heads queue for them) and at most kMaxWaiting connections wait for their head
// or a thread; further connections wait in the backlog. What a client sends
// past a request refused unread (a head that did not end) is let go by the
// listener thread too, after the answer, not by a connection thread. Stop
// closes waiting connections, shuts live sockets down and joins every
// thread. A connection that gets no thread (none can be started, no
// memory) is answered 503 and closed; the server goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "dispatcher/export.h"
#include "dispatcher/stop_signal.h"
#include "platform/net/head_gatherer.h"
#include "platform/net/tcp.h"

class ServerContext;

class DISPATCHER_EXPORT AListener {
 public:
  static constexpr int kMaxConnections = 64;
  static constexpr int kMaxWaiting = 512;
  static constexpr int kDefaultTimeoutMs = 30000;

  struct Options {
    // The address the listener binds: this machine only.
    const char* address = "127.0.0.1";
    // How long a write to the browser may wait.
    int timeout_ms = kDefaultTimeoutMs;
    // Where the peer's user is looked up: empty asks the kernel; tests
    // present another user through a table.
    lumora::TcpTableSource table;
    // Starts a connection thread running `body`; empty: std::thread. Tests
    // make it throw as a machine out of threads or memory does.
    std::function<std::thread(std::function<void()> body)> start_thread;
  };

  // `server` (which must outlive the listener) is what its connections
  // serve.
  explicit AListener(ServerContext& server);
  AListener(ServerContext& server, Options options);
  ~AListener();
  AListener(const AListener&) = delete;
  AListener& operator=(const AListener&) = delete;

  // Binds from `first_port` upwards and starts the listener thread. The
  // bound port, or 0 when no port could be bound (logged with code 9).
  uint16_t Start(uint16_t first_port);
  void Stop();
  uint16_t Port() const { return port_; }

 private:
  struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<int> exit_code{0};
    lumora::TcpConnection* socket = nullptr;  // guarded by mu_; live while !done
    unsigned id = 0;
  };
  // A connection whose request head is still arriving, or is whole.
  using Waiting = lumora::WaitingHead;

  void Listen();
  // Checks the peer: true when its connection may wait for its head.
  bool Accepted(lumora::TcpConnection& connection);
  // Reads what `waiting` has sent; true when it is done waiting (head whole,
  // peer finished or failed).
  bool ReadHead(Waiting& waiting);
  // Hands a whole head to a connection thread, or queues it for one.
  void Ready(Waiting waiting);
  // Answers 503 to a connection that no thread can serve.
  void Refuse(Waiting& waiting, const char* why);
  void RunConnection(Worker* worker, Waiting first);
  // Joins finished workers (all: every worker).
  void Reap(bool all);

  ServerContext& server_;
  Options options_;
  std::optional<lumora::TcpListener> listener_;
  // Made by the listener thread before it starts any connection thread;
  // reset once every one is joined. Connection threads hand it the
  // sockets of refused requests to linger.
  std::optional<lumora::HeadGatherer> gatherer_;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  // Set by Stop: connection threads waiting on outgoing requests give up.
  StopSignal stop_signal_;
  std::thread thread_;
  uint32_t own_uid_;
  int head_timeout_ms_ = 0;  // set by Start, before the listener thread

  std::mutex mu_;
  std::list<std::unique_ptr<Worker>> workers_;  // guarded by mu_
  std::list<Waiting> ready_;                    // guarded by mu_
  int live_ = 0;                                // guarded by mu_
  unsigned next_id_ = 1;                        // guarded by mu_
};

// The real user id of this process.
uint32_t OwnUid();
