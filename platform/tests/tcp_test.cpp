#include "platform/net/tcp.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace lumora {
namespace {

struct Pair {
  TcpConnection client;
  TcpConnection server;
};

std::optional<Pair> Connected(const std::string& address) {
  auto listener = TcpListener::Listen(address, 0);
  if (!listener) return std::nullopt;
  auto client = TcpConnection::Connect(address, listener->port(), 5000);
  if (!client) return std::nullopt;
  auto server = listener->Accept(5000);
  if (!server) return std::nullopt;
  return Pair{std::move(*client), std::move(*server)};
}

// One table line in the kernel's format for an IPv4 loopback socket.
std::string V4Line(uint16_t local_port, uint16_t remote_port, unsigned uid) {
  char line[200];
  std::snprintf(line, sizeof(line),
                "   1: 0100007F:%04X 0100007F:%04X 01 00000000:00000000 00:00000000 00000000 %5u"
                "        0 4242 1 0000000000000000 20 4 30 10 -1\n",
                local_port, remote_port, uid);
  return line;
}

const char kHeader[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n";

TEST(TcpTest, TransfersAndReportsPorts) {
  auto listener = TcpListener::Listen("127.0.0.1", 0);
  ASSERT_TRUE(listener.has_value());
  EXPECT_NE(0, listener->port());
  auto client = TcpConnection::Connect("127.0.0.1", listener->port(), 5000);
  ASSERT_TRUE(client.has_value());
  auto server = listener->Accept(5000);
  ASSERT_TRUE(server.has_value());
  EXPECT_EQ(listener->port(), server->local_port());
  EXPECT_EQ(client->local_port(), server->remote_port());
  EXPECT_EQ("127.0.0.1", server->RemoteAddress());
  EXPECT_TRUE(server->PeerIsLoopback());

  std::string big(1 << 20, 'x');  // larger than the socket buffers: short writes
  ASSERT_TRUE(client->SetTimeouts(5000, 5000));
  std::string got(big.size(), '\0');
  bool read_ok = false;
  std::thread reader([&] { read_ok = server->ReadFull(got.data(), got.size()); });
  EXPECT_TRUE(client->WriteAll(big));
  reader.join();
  EXPECT_TRUE(read_ok);
  EXPECT_EQ(big, got);

  // A second listener on the same port is refused.
  auto taken = TcpListener::Listen("127.0.0.1", listener->port());
  EXPECT_FALSE(taken.has_value());
  EXPECT_EQ(EADDRINUSE, errno);
  EXPECT_FALSE(listener->Accept(10).has_value());
}

TEST(TcpTest, TimeOutsAndClosedPeersFailWithoutSignals) {
  auto pair = Connected("127.0.0.1");
  ASSERT_TRUE(pair.has_value());
  ASSERT_TRUE(pair->server.SetTimeouts(50, 50));
  char c;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pair->server.ReadFull(&c, 1));
  EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));

  pair->client.Close();
  EXPECT_EQ(0, pair->server.ReadSome(&c, 1));
  std::string data(1 << 16, 'y');
  bool failed = false;
  for (int i = 0; i < 50 && !failed; ++i) failed = !pair->server.WriteAll(data);
  EXPECT_TRUE(failed);  // EPIPE or ECONNRESET, and the process lives on
}

TEST(TcpTest, LoopbackPeerUidComesFromTheKernel) {
  for (const char* address : {"127.0.0.1", "::1"}) {
    SCOPED_TRACE(address);
    auto pair = Connected(address);
    if (!pair && std::string(address) == "::1") {
      GTEST_LOG_(INFO) << "no IPv6 loopback here";
      continue;
    }
    ASSERT_TRUE(pair.has_value());
    EXPECT_EQ(getuid(), LoopbackPeerUid(pair->server));
    EXPECT_EQ(getuid(), LoopbackPeerUid(pair->client));
    // The socket diagnostics and the kernel's table agree, from either end.
    for (const TcpConnection* c : {&pair->server, &pair->client}) {
      std::optional<uid_t> asked;
      ASSERT_TRUE(AskSocketOwner(c->remote(), c->local(), &asked));
      EXPECT_EQ(getuid(), asked);
      EXPECT_EQ(getuid(), LoopbackPeerUid(*c, KernelTcpTable));
    }
    // Our own end as the peer's: no socket has these ends the other way.
    sockaddr_storage wrong = pair->server.local();
    if (wrong.ss_family == AF_INET)
      reinterpret_cast<sockaddr_in&>(wrong).sin_port = htons(pair->client.local_port() ^ 1);
    else
      reinterpret_cast<sockaddr_in6&>(wrong).sin6_port = htons(pair->client.local_port() ^ 1);
    std::optional<uid_t> none;
    EXPECT_TRUE(AskSocketOwner(wrong, pair->server.local(), &none));
    EXPECT_EQ(std::nullopt, none);
  }
}

TEST(TcpTest, PeerUidFromAnInjectedTable) {
  auto pair = Connected("127.0.0.1");
  ASSERT_TRUE(pair.has_value());
  uint16_t server_port = pair->server.local_port();
  uint16_t client_port = pair->client.local_port();
  struct Case {
    const char* what;
    std::string table;
    std::optional<uid_t> uid;
  };
  const Case cases[] = {
      {"peer listed", kHeader + V4Line(client_port, server_port, 4242), 4242},
      {"own socket only", kHeader + V4Line(server_port, client_port, 4242), std::nullopt},
      {"other ports", kHeader + V4Line(client_port + 1, server_port, 4242), std::nullopt},
      {"own socket before the peer",
       kHeader + V4Line(server_port, client_port, 1) + V4Line(client_port, server_port, 77), 77},
      {"garbage", "nonsense\n zz: xx yy\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto table = [&](bool v6) { return v6 ? std::string(kHeader) : c.table; };
    EXPECT_EQ(c.uid, LoopbackPeerUid(pair->server, table));
  }
}

TEST(TcpTest, Tcp6TableAddressesAreRead) {
  // ::1 port 0x1F90 peer of ::1 port 0x0050, as the kernel writes it.
  sockaddr_in6 peer{}, self{};
  peer.sin6_family = self.sin6_family = AF_INET6;
  inet_pton(AF_INET6, "::1", &peer.sin6_addr);
  inet_pton(AF_INET6, "::1", &self.sin6_addr);
  peer.sin6_port = htons(0x1F90);
  self.sin6_port = htons(0x0050);
  std::string table = std::string(kHeader) +
                      "   0: 00000000000000000000000001000000:1F90 "
                      "00000000000000000000000001000000:0050 01 00000000:00000000 00:00000000 "
                      "00000000  1001        0 1 1 0 20 4 30 10 -1\n";
  sockaddr_storage p{}, s{};
  std::memcpy(&p, &peer, sizeof(peer));
  std::memcpy(&s, &self, sizeof(self));
  EXPECT_EQ(1001u, FindSocketOwner(table, p, s));
}

}  // namespace
}  // namespace lumora
