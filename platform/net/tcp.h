// TCP for the local HTTP server and its clients: a listener bound to a given
// address and port (SO_REUSEADDR; port 0 takes a free one, port() tells
// which), connections with read and write time-outs, and the user id of a
// loopback peer.
//
// Transfers go through platform/files/fd.h, which retries EINTR and short
// transfers; sends never raise SIGPIPE. A time-out applies to each wait for
// the peer (SO_RCVTIMEO / SO_SNDTIMEO), as Winsock's do.
//
// The peer's user is looked up in the kernel's tables of TCP sockets
// (/proc/net/tcp, /proc/net/tcp6): the peer's socket is the one whose local
// end is our remote end and whose remote end is our local end. The table
// source is replaceable so that tests can present another user.
#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/export.h"
#include "platform/files/fd.h"

namespace lumora {

class PLATFORM_EXPORT TcpConnection {
 public:
  // Connects to a numeric IPv4 or IPv6 address within timeout_ms.
  static std::optional<TcpConnection> Connect(const std::string& address, uint16_t port,
                                              int timeout_ms);

  TcpConnection(TcpConnection&&) noexcept = default;
  TcpConnection& operator=(TcpConnection&&) noexcept = default;

  // Milliseconds each read or write may wait for the peer; 0 waits forever.
  bool SetTimeouts(int read_ms, int write_ms);

  // Up to n bytes: the count, 0 once the peer has closed, -1 on failure
  // (errno EAGAIN/EWOULDBLOCK after a time-out).
  ssize_t ReadSome(void* buf, size_t n);
  // What has arrived, up to n bytes, without waiting: the count, 0 once the
  // peer has closed, -1 on failure (errno EAGAIN/EWOULDBLOCK: nothing yet).
  ssize_t ReadAvailable(void* buf, size_t n);
  // Exactly n bytes, else false (closed, failed or timed out).
  bool ReadFull(void* buf, size_t n);
  bool WriteAll(const void* buf, size_t n);
  bool WriteAll(std::string_view s) { return WriteAll(s.data(), s.size()); }
  void ShutdownWrite();
  void Close() { fd_.reset(); }

  const sockaddr_storage& local() const { return local_; }
  const sockaddr_storage& remote() const { return remote_; }
  uint16_t local_port() const;
  uint16_t remote_port() const;
  // The peer's numeric address ("127.0.0.1", "::1").
  std::string RemoteAddress() const;
  bool PeerIsLoopback() const;
  int fd() const { return fd_.get(); }

 private:
  friend class TcpListener;
  explicit TcpConnection(UniqueFd fd);

  UniqueFd fd_;
  sockaddr_storage local_{};
  sockaddr_storage remote_{};
};

class PLATFORM_EXPORT TcpListener {
 public:
  // Binds `address` (numeric IPv4 or IPv6) and `port` and listens. Returns
  // nullopt with *error set (errno kept: EADDRINUSE for a taken port).
  static std::optional<TcpListener> Listen(const std::string& address, uint16_t port,
                                           int backlog = 16, std::string* error = nullptr);

  TcpListener(TcpListener&&) noexcept = default;
  TcpListener& operator=(TcpListener&&) noexcept = default;

  uint16_t port() const { return port_; }
  // The next connection, or nullopt when none came within timeout_ms
  // (negative: no limit) or accepting failed.
  std::optional<TcpConnection> Accept(int timeout_ms);
  int fd() const { return fd_.get(); }

 private:
  TcpListener(UniqueFd fd, uint16_t port) : fd_(std::move(fd)), port_(port) {}

  UniqueFd fd_;
  uint16_t port_ = 0;
};

// Waits up to timeout_ms (negative: no limit) until one of `fds` can be
// read (data, end of stream or an error). Sets readable[i] for each one that
// can; returns how many can, 0 on time-out, -1 on failure.
PLATFORM_EXPORT int WaitReadable(const std::vector<int>& fds, std::vector<bool>* readable,
                                 int timeout_ms);

// The first IPv4 address of host `name` as four decimal numbers joined by
// "."; "" when the name does not resolve.
PLATFORM_EXPORT std::string ResolveIPv4(const std::string& name);

// Text of the kernel's table: /proc/net/tcp6 when `v6`, else /proc/net/tcp.
using TcpTableSource = std::function<std::string(bool v6)>;
PLATFORM_EXPORT std::string KernelTcpTable(bool v6);

// The user id of the peer of `connection` when the peer is on this machine
// (loopback) and its socket is found; nullopt otherwise. An empty `source`
// asks the kernel's socket diagnostics for that one socket, and reads the
// kernel's table where they cannot be asked; a source given is read as the
// table.
PLATFORM_EXPORT std::optional<uid_t> LoopbackPeerUid(const TcpConnection& connection,
                                                     const TcpTableSource& source = {});

// Asks the kernel's socket diagnostics for the owner of the socket whose
// local end is `peer` and remote end `self`: one lookup, however many
// sockets there are. False when they cannot be asked; otherwise *uid is
// the owner, nullopt when there is no such socket. Exposed for tests.
bool AskSocketOwner(const sockaddr_storage& peer, const sockaddr_storage& self,
                    std::optional<uid_t>* uid);

// The uid of the table entry whose local end is `peer` and remote end is
// `self`. Exposed for tests.
std::optional<uid_t> FindSocketOwner(std::string_view table, const sockaddr_storage& peer,
                                     const sockaddr_storage& self);

}  // namespace lumora
