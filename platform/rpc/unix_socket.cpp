#include "platform/rpc/unix_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/coding.h"
#include "platform/files/paths.h"

namespace lumora {

namespace {

using Clock = std::chrono::steady_clock;

// A time-out over a whole operation; negative means none.
class Deadline {
 public:
  explicit Deadline(int timeout_ms)
      : infinite_(timeout_ms < 0), end_(Clock::now() + std::chrono::milliseconds(timeout_ms)) {}
  // Milliseconds left for poll(): -1 without limit, 0 when expired.
  int Remaining() const {
    if (infinite_) return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - Clock::now()).count();
    if (left <= 0) return 0;
    return left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left);
  }
  bool Expired() const { return !infinite_ && Clock::now() >= end_; }

 private:
  bool infinite_;
  Clock::time_point end_;
};

// Waits for `events` on fd. kOk when ready (or when the fd reports an error
// or hang-up, which the next transfer then reports).
SocketStatus WaitFor(int fd, short events, const Deadline& deadline) {
  for (;;) {
    struct pollfd p = {fd, events, 0};
    int r = poll(&p, 1, deadline.Remaining());
    if (r > 0) return SocketStatus::kOk;
    if (r == 0) return SocketStatus::kTimedOut;
    if (errno != EINTR) return SocketStatus::kError;
  }
}

bool FillAddress(const std::string& path, struct sockaddr_un* addr) {
  memset(addr, 0, sizeof(*addr));
  addr->sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(addr->sun_path)) return false;
  memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// sun_path holds the path and its terminating NUL.
constexpr size_t kMaxSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// `path` when a socket's address can hold it, else "" after saying why.
std::string Fitting(std::string path) {
  if (path.size() <= kMaxSocketPath) return path;
  static std::mutex mu;
  static std::set<std::string>* reported = new std::set<std::string>;  // guarded by mu
  std::lock_guard<std::mutex> l(mu);
  if (reported->insert(path).second) {
    fprintf(stderr,
            "endpoint %s not made: %zu bytes, past the %zu a socket's address holds; a shorter "
            "$XDG_RUNTIME_DIR (or $LUMORA_ROOT without it) makes room\n",
            path.c_str(), path.size(), kMaxSocketPath);
  }
  return std::string();
}

bool ValidName(std::string_view name) {
  if (name.empty() || name.size() > 64 || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool KernelPeerCredentials(int fd, PeerCredentials* out) {
  struct ucred cred;
  socklen_t len = sizeof(cred);
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred))
    return false;
  out->pid = cred.pid;
  out->uid = cred.uid;
  out->gid = cred.gid;
  return true;
}

std::string EndpointPath(std::string_view name) {
  if (!ValidName(name)) return std::string();
  return Fitting(RuntimeDir() + "/" + std::string(name));
}

std::string InstallationEndpointPath(std::string_view name) {
  if (!ValidName(name)) return std::string();
  return Fitting(InstallationRuntimePath(std::string(name)));
}

// ---------------------------------------------------------------------------
// UnixSocket

UnixSocket& UnixSocket::operator=(UnixSocket&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    o.fd_ = -1;
  }
  return *this;
}

void UnixSocket::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

void UnixSocket::ShutdownWrite() {
  if (fd_ >= 0) shutdown(fd_, SHUT_WR);
}

SocketStatus UnixSocket::Connect(const std::string& path, int timeout_ms, UnixSocket* out) {
  struct sockaddr_un addr;
  if (!FillAddress(path, &addr)) return SocketStatus::kBadName;
  Deadline deadline(timeout_ms);
  for (;;) {
    UnixSocket s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!s.valid()) return SocketStatus::kError;
    int r;
    do {
      r = connect(s.fd(), reinterpret_cast<struct sockaddr*>(&addr), sizeof(addr));
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
      int flags = fcntl(s.fd(), F_GETFL);
      if (flags < 0 || fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return SocketStatus::kError;
      *out = std::move(s);
      return SocketStatus::kOk;
    }
    if (errno == ENOENT || errno == ECONNREFUSED) return SocketStatus::kRefused;
    // A full accept queue: the listener is alive but busy.
    if (errno != EAGAIN) return SocketStatus::kError;
    if (deadline.Expired()) return SocketStatus::kTimedOut;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

SocketStatus UnixSocket::Pair(UnixSocket* a, UnixSocket* b) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return SocketStatus::kError;
  *a = UnixSocket(fds[0]);
  *b = UnixSocket(fds[1]);
  return SocketStatus::kOk;
}

SocketStatus UnixSocket::SendAll(const void* data, size_t n, int timeout_ms) {
  if (fd_ < 0) return SocketStatus::kClosed;
  Deadline deadline(timeout_ms);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = send(fd_, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      SocketStatus s = WaitFor(fd_, POLLOUT, deadline);
      if (s != SocketStatus::kOk) return s;
      continue;
    }
    if (w < 0 && (errno == EPIPE || errno == ECONNRESET)) return SocketStatus::kClosed;
    return SocketStatus::kError;
  }
  return SocketStatus::kOk;
}

SocketStatus UnixSocket::ReceiveAll(void* data, size_t n, int timeout_ms) {
  if (fd_ < 0) return SocketStatus::kClosed;
  Deadline deadline(timeout_ms);
  char* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t r = recv(fd_, p, n, MSG_DONTWAIT);
    if (r > 0) {
      p += r;
      n -= static_cast<size_t>(r);
      continue;
    }
    if (r == 0) return SocketStatus::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      SocketStatus s = WaitFor(fd_, POLLIN, deadline);
      if (s != SocketStatus::kOk) return s;
      continue;
    }
    if (errno == ECONNRESET) return SocketStatus::kClosed;
    return SocketStatus::kError;
  }
  return SocketStatus::kOk;
}

SocketStatus UnixSocket::SendFrame(std::string_view payload, int timeout_ms) {
  if (payload.size() > UINT32_MAX) return SocketStatus::kTooLarge;
  // One buffer, one transfer loop: the header never goes out alone.
  std::string buf;
  buf.reserve(4 + payload.size());
  PutFixed32(&buf, static_cast<uint32_t>(payload.size()));
  buf.append(payload);
  return SendAll(buf.data(), buf.size(), timeout_ms);
}

SocketStatus UnixSocket::ReceiveFrame(std::string* payload, uint32_t cap, int timeout_ms) {
  Deadline deadline(timeout_ms);
  char header[4];
  SocketStatus s = ReceiveAll(header, sizeof(header), timeout_ms);
  if (s != SocketStatus::kOk) return s;
  uint32_t length = DecodeFixed32(header);
  if (length > cap) return SocketStatus::kTooLarge;
  std::string body(length, '\0');
  s = ReceiveAll(body.data(), length, deadline.Remaining());
  if (s != SocketStatus::kOk) return s;
  *payload = std::move(body);
  return SocketStatus::kOk;
}

// ---------------------------------------------------------------------------
// UnixListener

UnixListener::UnixListener() : credentials_(KernelPeerCredentials) {}

UnixListener::UnixListener(UnixListener&& o) noexcept
    : fd_(o.fd_),
      wake_fd_(o.wake_fd_),
      dev_(o.dev_),
      ino_(o.ino_),
      path_(std::move(o.path_)),
      credentials_(std::move(o.credentials_)),
      refusal_(std::move(o.refusal_)) {
  o.fd_ = -1;
  o.wake_fd_ = -1;
  o.path_.clear();
  o.credentials_ = KernelPeerCredentials;
}

UnixListener& UnixListener::operator=(UnixListener&& o) noexcept {
  if (this != &o) {
    Close();
    fd_ = o.fd_;
    wake_fd_ = o.wake_fd_;
    dev_ = o.dev_;
    ino_ = o.ino_;
    path_ = std::move(o.path_);
    credentials_ = std::move(o.credentials_);
    refusal_ = std::move(o.refusal_);
    o.fd_ = -1;
    o.wake_fd_ = -1;
    o.path_.clear();
    o.credentials_ = KernelPeerCredentials;
  }
  return *this;
}

UnixListener::~UnixListener() { Close(); }

SocketStatus UnixListener::Listen(const std::string& path, int backlog) {
  Close();
  struct sockaddr_un addr;
  if (!FillAddress(path, &addr)) return SocketStatus::kBadName;

  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      errno = EEXIST;
      return SocketStatus::kError;
    }
    UnixSocket probe;
    SocketStatus s = UnixSocket::Connect(path, 0, &probe);
    if (s == SocketStatus::kOk || s == SocketStatus::kTimedOut) return SocketStatus::kInUse;
    // Nobody listens: the file is left over from a dead process.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) return SocketStatus::kError;
  }

  // The socket is bound under a temporary name beside `path` and renamed to
  // it only once it listens: a peer that sees the name can connect at once
  // (a file bound but not yet listening refuses connections).
  const size_t slash = path.rfind('/');
  static std::atomic<uint32_t> counter{0};
  const std::string temp = path.substr(0, slash == std::string::npos ? 0 : slash + 1) + ".l" +
                           std::to_string(getpid()) + "-" + std::to_string(counter++);
  struct sockaddr_un temp_addr;
  if (!FillAddress(temp, &temp_addr)) return SocketStatus::kBadName;
  UnixSocket s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!s.valid()) return SocketStatus::kError;
  // The runtime folder is private already; the socket itself is too. Linux
  // binds with the socket's own mode (less the umask), so no process-wide
  // umask change is needed.
  if (fchmod(s.fd(), 0600) != 0) return SocketStatus::kError;
  unlink(temp.c_str());  // left by a dead process of the same id
  if (bind(s.fd(), reinterpret_cast<struct sockaddr*>(&temp_addr), sizeof(temp_addr)) != 0)
    return SocketStatus::kError;
  if (chmod(temp.c_str(), 0600) != 0 || listen(s.fd(), backlog) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return SocketStatus::kError;
  }
  if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
    int saved = errno;
    unlink(temp.c_str());
    errno = saved;
    return saved == EEXIST ? SocketStatus::kInUse : SocketStatus::kError;
  }
  if (lstat(path.c_str(), &st) != 0) {
    int saved = errno;
    unlink(path.c_str());
    errno = saved;
    return SocketStatus::kError;
  }
  int wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake < 0) {
    int saved = errno;
    unlink(path.c_str());
    errno = saved;
    return SocketStatus::kError;
  }
  wake_fd_ = wake;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  path_ = path;
  fd_ = s.Release();
  return SocketStatus::kOk;
}

SocketStatus UnixListener::Accept(UnixSocket* out, int timeout_ms, PeerCredentials* peer) {
  if (fd_ < 0) return SocketStatus::kClosed;
  Deadline deadline(timeout_ms);
  for (;;) {
    struct pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(p, 2, deadline.Remaining());
    if (r < 0) {
      if (errno == EINTR) continue;
      return SocketStatus::kError;
    }
    if (r == 0) return SocketStatus::kTimedOut;
    if (p[1].revents != 0) return SocketStatus::kClosed;
    UnixSocket s(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
    if (!s.valid()) {
      // The connection may have gone before we took it; wait for the next.
      if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED || errno == EPROTO) continue;
      return SocketStatus::kError;
    }
    PeerCredentials cred;
    if (!credentials_(s.fd(), &cred) || cred.uid != static_cast<uint32_t>(geteuid())) {
      if (!refusal_.empty()) s.SendAll(refusal_.data(), refusal_.size(), 0);
      return SocketStatus::kRefused;  // s closes the connection
    }
    if (peer != nullptr) *peer = cred;
    *out = std::move(s);
    return SocketStatus::kOk;
  }
}

void UnixListener::Wake() {
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    ssize_t w;
    do {
      w = write(wake_fd_, &one, sizeof(one));
    } while (w < 0 && errno == EINTR);
  }
}

void UnixListener::Close() {
  if (fd_ >= 0) {
    // Remove the path only while it still names our socket: a successor may
    // have replaced it.
    struct stat st;
    if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_)
      unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
  }
  if (wake_fd_ >= 0) {
    close(wake_fd_);
    wake_fd_ = -1;
  }
  path_.clear();
}

}  // namespace lumora
