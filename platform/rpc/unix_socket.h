// Unix-domain stream sockets for the per-user endpoints of the runtime
// folder (RuntimeDir()): a listener bound to a name there, connected sockets,
// the peer's credentials, whole-buffer transfers and length-prefixed frames.
//
// Every transfer retries EINTR and short transfers and honours a time-out
// over the whole operation (milliseconds; a negative value waits without
// limit). Sends never raise SIGPIPE. A frame is
//
//   fixed32 length   little-endian byte count of the payload
//   payload          `length` bytes
//
// and a receiver checks `length` against its cap before allocating anything.
//
// A listener accepts only peers of this process's effective user; the source
// of peer credentials is replaceable so that a test can present another uid.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace lumora {

enum class SocketStatus {
  kOk,
  kTimedOut,
  kClosed,    // the peer closed the connection (or it was reset)
  kTooLarge,  // a frame's length exceeds the receiver's cap
  kRefused,   // nobody listens at the path, or the peer is another user
  kInUse,     // a live listener already owns the path
  kBadName,   // an endpoint name that cannot be a file in the runtime folder
  kError,     // any other system error; errno tells more
};

struct PeerCredentials {
  int32_t pid = 0;
  uint32_t uid = 0;
  uint32_t gid = 0;
};

// Fills *out with the credentials of the peer connected on fd; false on
// failure.
using CredentialSource = std::function<bool(int fd, PeerCredentials* out)>;

// The kernel's credentials of the peer (SO_PEERCRED).
PLATFORM_EXPORT bool KernelPeerCredentials(int fd, PeerCredentials* out);

// The path of endpoint `name` in the runtime folder. Names are 1..64
// characters of [A-Za-z0-9._-], not starting with '.'; anything else gives
// an empty string. So does a path longer than a socket's address holds
// (107 bytes), which is reported on stderr, once a path, with what to do.
PLATFORM_EXPORT std::string EndpointPath(std::string_view name);

// The path of endpoint `name` that belongs to this installation only:
// "<runtime>/<name>-<16 hex digits>", the key of InstallationRuntimePath
// (the root's real path hashed), so that each root sharing a runtime folder
// serves its own and a link to a root is that root. Empty as EndpointPath.
PLATFORM_EXPORT std::string InstallationEndpointPath(std::string_view name);

// A connected stream socket. Move-only owner of its descriptor.
class PLATFORM_EXPORT UnixSocket {
 public:
  UnixSocket() = default;
  explicit UnixSocket(int fd) : fd_(fd) {}
  UnixSocket(UnixSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  UnixSocket& operator=(UnixSocket&& o) noexcept;
  UnixSocket(const UnixSocket&) = delete;
  UnixSocket& operator=(const UnixSocket&) = delete;
  ~UnixSocket() { Close(); }

  // Connects to the socket at `path`. A path with no listener fails at once
  // with kRefused; a listener whose queue is full is retried until the
  // time-out.
  static SocketStatus Connect(const std::string& path, int timeout_ms, UnixSocket* out);

  // A connected pair (for tests and in-process plumbing).
  static SocketStatus Pair(UnixSocket* a, UnixSocket* b);

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();
  // Gives up ownership of the descriptor.
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Half-closes the sending side; the peer then reads end of stream.
  void ShutdownWrite();

  SocketStatus SendAll(const void* data, size_t n, int timeout_ms);
  SocketStatus ReceiveAll(void* data, size_t n, int timeout_ms);

  SocketStatus SendFrame(std::string_view payload, int timeout_ms);
  // Receives one frame into *payload. A length above `cap` gives kTooLarge
  // before any allocation and leaves *payload untouched; the rest of that
  // frame is not read, so the connection should then be closed.
  SocketStatus ReceiveFrame(std::string* payload, uint32_t cap, int timeout_ms);

  bool PeerCredentials(lumora::PeerCredentials* out) const {
    return KernelPeerCredentials(fd_, out);
  }

 private:
  int fd_ = -1;
};

// A listening socket bound to a path. The destructor closes it and removes
// the path when it still names this socket.
class PLATFORM_EXPORT UnixListener {
 public:
  UnixListener();
  UnixListener(UnixListener&& o) noexcept;
  UnixListener& operator=(UnixListener&& o) noexcept;
  UnixListener(const UnixListener&) = delete;
  UnixListener& operator=(const UnixListener&) = delete;
  ~UnixListener();

  // Binds and listens at `path` (mode 0600). A stale socket left by a dead
  // process is replaced; a live listener gives kInUse; a path that is not a
  // socket gives kError (EEXIST) and is left alone.
  SocketStatus Listen(const std::string& path, int backlog = 64);

  // Replaces the credential source (default KernelPeerCredentials).
  void SetCredentialSource(CredentialSource source) { credentials_ = std::move(source); }

  // Bytes written (best effort, without waiting) to a refused peer before
  // its connection is closed, so that it can learn why.
  void SetRefusalReply(std::string bytes) { refusal_ = std::move(bytes); }

  // Waits for one connection. A peer of another user (or whose credentials
  // cannot be read) is closed and gives kRefused; Wake() gives kClosed.
  SocketStatus Accept(UnixSocket* out, int timeout_ms, PeerCredentials* peer = nullptr);

  // Makes a pending or later Accept return kClosed; safe from any thread.
  void Wake();

  // Stops listening and removes the path.
  void Close();

  bool valid() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  int wake_fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::string path_;
  CredentialSource credentials_;
  std::string refusal_;
};

}  // namespace lumora
