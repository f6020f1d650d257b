#include "platform/net/tcp.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/hex_digit.h"

namespace lumora {

namespace {

// An address as 16 bytes (IPv4 as ::ffff:a.b.c.d) and a port.
struct Endpoint {
  std::array<uint8_t, 16> addr{};
  uint16_t port = 0;
  bool operator==(const Endpoint&) const = default;
};

Endpoint ToEndpoint(const sockaddr_storage& ss) {
  Endpoint e;
  if (ss.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&ss);
    e.addr[10] = e.addr[11] = 0xFF;
    std::memcpy(&e.addr[12], &in->sin_addr, 4);
    e.port = ntohs(in->sin_port);
  } else if (ss.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&ss);
    std::memcpy(e.addr.data(), &in6->sin6_addr, 16);
    e.port = ntohs(in6->sin6_port);
  }
  return e;
}

bool IsLoopback(const Endpoint& e) {
  static const uint8_t kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(e.addr.data(), kMapped, 12) == 0) return e.addr[12] == 127;
  for (int i = 0; i < 15; ++i)
    if (e.addr[i] != 0) return false;
  return e.addr[15] == 1;
}

bool ParseHex32(std::string_view s, uint32_t* v) {
  if (s.empty() || s.size() > 8) return false;
  uint32_t out = 0;
  for (char c : s) {
    const int d = HexDigitValue(c);
    if (d < 0) return false;
    out = (out << 4) | static_cast<uint32_t>(d);
  }
  *v = out;
  return true;
}

// "0100007F:1F90" or 32 hex digits and a port. The kernel prints each 32-bit
// word of the address as it sits in memory, read as a host integer.
bool ParseTableEndpoint(std::string_view text, Endpoint* e) {
  size_t colon = text.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view addr = text.substr(0, colon);
  uint32_t port;
  if (!ParseHex32(text.substr(colon + 1), &port) || port > 0xFFFF) return false;
  *e = Endpoint{};
  e->port = static_cast<uint16_t>(port);
  uint32_t words[4];
  if (addr.size() == 8) {
    if (!ParseHex32(addr, &words[0])) return false;
    e->addr[10] = e->addr[11] = 0xFF;
    std::memcpy(&e->addr[12], &words[0], 4);
    return true;
  }
  if (addr.size() != 32) return false;
  for (int i = 0; i < 4; ++i)
    if (!ParseHex32(addr.substr(static_cast<size_t>(i) * 8, 8), &words[i])) return false;
  std::memcpy(e->addr.data(), words, 16);
  return true;
}

bool FillAddress(const std::string& address, uint16_t port, sockaddr_storage* ss, socklen_t* len) {
  *ss = sockaddr_storage{};
  auto* in = reinterpret_cast<sockaddr_in*>(ss);
  if (inet_pton(AF_INET, address.c_str(), &in->sin_addr) == 1) {
    in->sin_family = AF_INET;
    in->sin_port = htons(port);
    *len = sizeof(sockaddr_in);
    return true;
  }
  auto* in6 = reinterpret_cast<sockaddr_in6*>(ss);
  if (inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) == 1) {
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(port);
    *len = sizeof(sockaddr_in6);
    return true;
  }
  errno = EINVAL;
  return false;
}

bool SetTimeout(int fd, int option, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof(tv)) == 0;
}

// Waits for `events` on fd; false on time-out (errno ETIMEDOUT) or failure.
bool PollFor(int fd, short events, int timeout_ms) {
  pollfd p{fd, events, 0};
  for (;;) {
    int r = poll(&p, 1, timeout_ms);
    if (r > 0) return true;
    if (r == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
}

}  // namespace

TcpConnection::TcpConnection(UniqueFd fd) : fd_(std::move(fd)) {
  socklen_t len = sizeof(local_);
  getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&local_), &len);
  len = sizeof(remote_);
  getpeername(fd_.get(), reinterpret_cast<sockaddr*>(&remote_), &len);
  int one = 1;
  setsockopt(fd_.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

std::optional<TcpConnection> TcpConnection::Connect(const std::string& address, uint16_t port,
                                                    int timeout_ms) {
  sockaddr_storage ss;
  socklen_t len;
  if (!FillAddress(address, port, &ss, &len)) return std::nullopt;
  UniqueFd fd(socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return std::nullopt;
  if (connect(fd.get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) {
    if (errno != EINPROGRESS) return std::nullopt;
    if (!PollFor(fd.get(), POLLOUT, timeout_ms)) return std::nullopt;
    int err = 0;
    socklen_t err_len = sizeof(err);
    if (getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &err_len) != 0 || err != 0) {
      errno = err;
      return std::nullopt;
    }
  }
  int flags = fcntl(fd.get(), F_GETFL);
  fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  return TcpConnection(std::move(fd));
}

bool TcpConnection::SetTimeouts(int read_ms, int write_ms) {
  return SetTimeout(fd_.get(), SO_RCVTIMEO, read_ms) &&
         SetTimeout(fd_.get(), SO_SNDTIMEO, write_ms);
}

ssize_t TcpConnection::ReadSome(void* buf, size_t n) { return lumora::ReadSome(fd_.get(), buf, n); }

ssize_t TcpConnection::ReadAvailable(void* buf, size_t n) {
  for (;;) {
    ssize_t r = recv(fd_.get(), buf, n, MSG_DONTWAIT);
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool TcpConnection::ReadFull(void* buf, size_t n) {
  return lumora::ReadFull(fd_.get(), buf, n) == static_cast<ssize_t>(n);
}

bool TcpConnection::WriteAll(const void* buf, size_t n) {
  return SendFull(fd_.get(), buf, n) == static_cast<ssize_t>(n);
}

void TcpConnection::ShutdownWrite() { shutdown(fd_.get(), SHUT_WR); }

uint16_t TcpConnection::local_port() const { return ToEndpoint(local_).port; }
uint16_t TcpConnection::remote_port() const { return ToEndpoint(remote_).port; }

std::string TcpConnection::RemoteAddress() const {
  char text[INET6_ADDRSTRLEN] = "";
  if (remote_.ss_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&remote_)->sin_addr, text,
              sizeof(text));
  } else if (remote_.ss_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&remote_)->sin6_addr, text,
              sizeof(text));
  }
  return text;
}

bool TcpConnection::PeerIsLoopback() const { return IsLoopback(ToEndpoint(remote_)); }

std::optional<TcpListener> TcpListener::Listen(const std::string& address, uint16_t port,
                                               int backlog, std::string* error) {
  auto fail = [&](const char* what) -> std::optional<TcpListener> {
    int saved = errno;
    if (error) *error = std::string(what) + " " + address + ": " + std::strerror(saved);
    errno = saved;
    return std::nullopt;
  };
  sockaddr_storage ss;
  socklen_t len;
  if (!FillAddress(address, port, &ss, &len)) return fail("bad address");
  UniqueFd fd(socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return fail("socket");
  int one = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&ss), len) != 0) return fail("bind");
  if (listen(fd.get(), backlog) != 0) return fail("listen");
  sockaddr_storage bound{};
  socklen_t bound_len = sizeof(bound);
  if (getsockname(fd.get(), reinterpret_cast<sockaddr*>(&bound), &bound_len) != 0)
    return fail("getsockname");
  return TcpListener(std::move(fd), ToEndpoint(bound).port);
}

std::optional<TcpConnection> TcpListener::Accept(int timeout_ms) {
  // The listener is non-blocking, so a connection that vanishes between
  // poll and accept cannot block us.
  for (;;) {
    if (!PollFor(fd_.get(), POLLIN, timeout_ms)) return std::nullopt;
    int fd = accept4(fd_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return TcpConnection(UniqueFd(fd));
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED)
      return std::nullopt;
  }
}

int WaitReadable(const std::vector<int>& fds, std::vector<bool>* readable, int timeout_ms) {
  std::vector<pollfd> polled;
  polled.reserve(fds.size());
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  int r;
  do {
    r = poll(polled.data(), polled.size(), timeout_ms);
  } while (r < 0 && errno == EINTR);
  readable->assign(fds.size(), false);
  if (r <= 0) return r;
  for (size_t i = 0; i < polled.size(); ++i) (*readable)[i] = polled[i].revents != 0;
  return r;
}

std::string KernelTcpTable(bool v6) {
  std::ifstream in(v6 ? "/proc/net/tcp6" : "/proc/net/tcp");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::optional<uid_t> FindSocketOwner(std::string_view table, const sockaddr_storage& peer,
                                     const sockaddr_storage& self) {
  Endpoint want_local = ToEndpoint(peer);
  Endpoint want_remote = ToEndpoint(self);
  std::istringstream lines{std::string(table)};
  std::string line;
  std::getline(lines, line);  // header
  while (std::getline(lines, line)) {
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid ...
    std::istringstream fields(line);
    std::string sl, local, remote, state, queues, timer, retransmits;
    unsigned long uid;
    if (!(fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
      continue;
    Endpoint l, r;
    if (!ParseTableEndpoint(local, &l) || !ParseTableEndpoint(remote, &r)) continue;
    if (l == want_local && r == want_remote) return static_cast<uid_t>(uid);
  }
  return std::nullopt;
}

namespace {

// The port and address of a v4 or v6 socket address, in network order as
// it holds them.
void DiagEnd(const sockaddr_storage& a, __be16* port, __be32* addr) {
  if (a.ss_family == AF_INET) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(a);
    *port = in.sin_port;
    std::memcpy(addr, &in.sin_addr, sizeof in.sin_addr);
  } else {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(a);
    *port = in6.sin6_port;
    std::memcpy(addr, &in6.sin6_addr, sizeof in6.sin6_addr);
  }
}

}  // namespace

bool AskSocketOwner(const sockaddr_storage& peer, const sockaddr_storage& self,
                    std::optional<uid_t>* uid) {
  uid->reset();
  const int family = peer.ss_family;
  if (family != self.ss_family || (family != AF_INET && family != AF_INET6)) return false;
  UniqueFd fd(socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!fd.valid()) return false;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;
  request.body.sdiag_family = static_cast<uint8_t>(family);
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  // The socket's own end is the source, ours the destination.
  inet_diag_sockid& id = request.body.id;
  id.idiag_cookie[0] = id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  DiagEnd(peer, &id.idiag_sport, id.idiag_src);
  DiagEnd(self, &id.idiag_dport, id.idiag_dst);
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (sendto(fd.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
             sizeof kernel) != static_cast<ssize_t>(sizeof request))
    return false;
  // The kernel answers within the send; the wait only guards against one
  // that does not.
  if (!PollFor(fd.get(), POLLIN, 1000)) return false;
  alignas(nlmsghdr) char reply[8192];
  ssize_t n;
  do {
    n = recv(fd.get(), reply, sizeof reply, MSG_DONTWAIT);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  for (auto* h = reinterpret_cast<nlmsghdr*>(reply); NLMSG_OK(h, static_cast<unsigned>(n));
       h = NLMSG_NEXT(h, n)) {
    if (h->nlmsg_type == NLMSG_ERROR) {
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) return false;
      // No such socket is an answer; anything else is not.
      return static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error == -ENOENT;
    }
    if (h->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
      if (h->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return false;
      *uid = static_cast<uid_t>(static_cast<const inet_diag_msg*>(NLMSG_DATA(h))->idiag_uid);
      return true;
    }
  }
  return false;
}

std::optional<uid_t> LoopbackPeerUid(const TcpConnection& connection,
                                     const TcpTableSource& source) {
  if (!connection.PeerIsLoopback()) return std::nullopt;
  std::optional<uid_t> uid;
  if (!source && AskSocketOwner(connection.remote(), connection.local(), &uid)) return uid;
  const TcpTableSource& table = source ? source : KernelTcpTable;
  // A v4 peer is listed in tcp, a v6 one (v4-mapped too) in tcp6.
  bool v6 = connection.remote().ss_family == AF_INET6;
  uid = FindSocketOwner(table(v6), connection.remote(), connection.local());
  if (!uid && v6) uid = FindSocketOwner(table(false), connection.remote(), connection.local());
  return uid;
}

std::string ResolveIPv4(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found)
    return std::string();
  char text[INET_ADDRSTRLEN] = {};
  const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
  const char* ok = inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
  freeaddrinfo(found);
  return ok ? std::string(text) : std::string();
}

}  // namespace lumora
