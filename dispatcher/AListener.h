// AListener: the local HTTP server's listening socket, its listener thread
// and the connection threads.
//
// Start binds before it returns: from the configured port upwards, the
// first port that is not in use (EADDRINUSE); the bound port goes into the
// settings, so links and GetPort carry it. The listener accepts only peers
// at 127.0.0.1; a connection thread then checks that the peer is this user
// (the kernel's TCP table) before it reads the request. At most
// kMaxConnections connection threads live at once; further connections wait
// in the backlog. Stop shuts live sockets down and joins every thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "dispatcher/export.h"
#include "platform/tcp.h"

class DISPATCHER_EXPORT AListener {
 public:
  static constexpr int kMaxConnections = 64;
  static constexpr int kDefaultTimeoutMs = 30000;

  struct Options {
    // The address the listener binds; all interfaces by default.
    const char* address = "0.0.0.0";
    int timeout_ms = kDefaultTimeoutMs;
    // The kernel's TCP table, replaceable to present another user.
    lumora::TcpTableSource table = lumora::KernelTcpTable;
  };

  AListener();
  explicit AListener(Options options);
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

  void Listen();
  void Accepted(lumora::TcpConnection connection);
  void RunConnection(Worker* worker, lumora::TcpConnection connection);
  // Joins finished workers (all: every worker).
  void Reap(bool all);

  Options options_;
  std::optional<lumora::TcpListener> listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
  uint32_t own_uid_;

  std::mutex mu_;
  std::condition_variable slot_free_;
  std::list<std::unique_ptr<Worker>> workers_;  // guarded by mu_
  int live_ = 0;                                // guarded by mu_
  unsigned next_id_ = 1;                        // guarded by mu_
};

// The real user id of this process.
uint32_t OwnUid();
